// The content-type provider over the shared MIME database: a file's type
// from its contents and name, and the database's inheritance of types.
#include <Carbon/GuiApplication.h>
#include <CoreServices/UTType.h>

#include <QMimeDatabase>
#include <QMimeType>

namespace {

class MimeDatabaseProvider final : public LaunchServices::ContentTypeProvider {
public:
    std::string MimeTypeOfFile(const std::string& path) const override {
        QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path));
        // The database's answer when nothing matched.
        if (!type.isValid() || type.isDefault()) {
            return {};
        }
        return type.name().toStdString();
    }
    bool MimeTypeInherits(const std::string& type, const std::string& ancestor) const override {
        QMimeType mime = QMimeDatabase().mimeTypeForName(QString::fromStdString(type));
        return mime.isValid() && mime.inherits(QString::fromStdString(ancestor));
    }
};

} // namespace

void Carbon::InstallQtContentTypes() {
    static const MimeDatabaseProvider provider;
    LaunchServices::SetContentTypeProvider(&provider);
}
