// The sound engine over Qt Multimedia: one media player with its audio
// output per voice. On Debian 12 Qt Multimedia 6.4 plays through its
// GStreamer back end (the decoders come from GStreamer's base and good
// plug-in sets). The players live on a thread of their own: the first
// sound sets up the media framework, which takes seconds, and the windows
// go on meanwhile (a refused date puts its year back on the screen at once,
// not after the beep is ready).
#include <Carbon/GuiApplication.h>
#include <Carbon/Sound.h>

#include <QAudioOutput>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMimeType>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// What plays, on the sound thread only.
struct Voices {
    struct Voice {
        std::unique_ptr<QAudioOutput> output;
        std::unique_ptr<QMediaPlayer> player;
    };
    std::map<const void*, Voice> playing;
};

class QtSoundEngine : public Carbon::SoundEngine {
public:
    std::vector<std::string> FileTypes() const override {
        if (!mTypesRead) {
            for (QMediaFormat::FileFormat format :
                 QMediaFormat().supportedFileFormats(QMediaFormat::Decode)) {
                for (const QString& suffix : QMediaFormat(format).mimeType().suffixes()) {
                    std::string type = suffix.toLower().toStdString();
                    if (std::find(mTypes.begin(), mTypes.end(), type) == mTypes.end()) {
                        mTypes.push_back(type);
                    }
                }
            }
            mTypesRead = true;
        }
        return mTypes;
    }

    void Play(const void* voice, const std::string& path) override {
        const QUrl source = QUrl::fromLocalFile(QString::fromStdString(path));
        OnSoundThread([voice, source](Voices& voices) {
            Voices::Voice& v = voices.playing[voice];
            if (!v.player) {
                v.output = std::make_unique<QAudioOutput>();
                v.player = std::make_unique<QMediaPlayer>();
                v.player->setAudioOutput(v.output.get());
            }
            v.player->stop();
            v.player->setSource(source);
            v.player->play();
        });
    }

    void Stop(const void* voice) override {
        OnSoundThread([voice](Voices& voices) {
            auto it = voices.playing.find(voice);
            if (it != voices.playing.end()) {
                it->second.player->stop();
                voices.playing.erase(it);
            }
        });
    }

private:
    // Runs the work on the sound thread, in the order asked, without
    // waiting for it. The thread starts with the first sound and lives as
    // long as the program, as the engine does.
    template <typename Work>
    void OnSoundThread(Work work) {
        if (!mThread) {
            mThread = std::make_unique<QThread>();
            mContext = std::make_unique<QObject>();
            mContext->moveToThread(mThread.get());
            mThread->start();
        }
        QMetaObject::invokeMethod(
            mContext.get(), [this, work] { work(mVoices); }, Qt::QueuedConnection);
    }

    mutable std::vector<std::string> mTypes;
    mutable bool mTypesRead = false;
    std::unique_ptr<QThread> mThread;
    std::unique_ptr<QObject> mContext;
    Voices mVoices;
};

} // namespace

void Carbon::InstallQtSoundEngine() {
    static QtSoundEngine* engine = new QtSoundEngine;
    SetDefaultSoundEngine(engine);
}
