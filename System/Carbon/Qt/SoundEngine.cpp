// The sound engine over Qt Multimedia: one media player with its audio
// output per voice. On Debian 12 Qt Multimedia 6.4 plays through its
// GStreamer back end (the decoders come from GStreamer's base and good
// plug-in sets).
#include <Carbon/GuiApplication.h>
#include <Carbon/Sound.h>

#include <QAudioOutput>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMimeType>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>

namespace {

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
        Voice& v = mVoices[voice];
        if (!v.player) {
            v.output = std::make_unique<QAudioOutput>();
            v.player = std::make_unique<QMediaPlayer>();
            v.player->setAudioOutput(v.output.get());
        }
        v.player->stop();
        v.player->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
        v.player->play();
    }

    void Stop(const void* voice) override {
        auto it = mVoices.find(voice);
        if (it != mVoices.end()) {
            it->second.player->stop();
            mVoices.erase(it);
        }
    }

private:
    struct Voice {
        std::unique_ptr<QAudioOutput> output;
        std::unique_ptr<QMediaPlayer> player;
    };

    mutable std::vector<std::string> mTypes;
    mutable bool mTypesRead = false;
    std::map<const void*, Voice> mVoices;
};

} // namespace

void Carbon::InstallQtSoundEngine() {
    static QtSoundEngine* engine = new QtSoundEngine;
    SetDefaultSoundEngine(engine);
}
