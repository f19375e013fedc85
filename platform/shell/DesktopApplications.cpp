// GIO's headers name a member "signals", which Qt's keywords define: they come first.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <shell/DesktopApplications.h>
#include <shell/ShellError.h>

#include <QFile>
#include <cerrno>
#include <memory>
#include <sys/stat.h>

namespace shell {

namespace {

// Gives back the one reference that a GIO call handed over; the object itself goes when its last
// reference does. unique_ptr skips the deleter for a null pointer, so a GIO call that returned
// nothing needs no special case.
struct ObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using Object = std::unique_ptr<T, ObjectRelease>;

// For strings that GLib allocates for the caller. Borrowed ones, such as those of
// g_app_info_get_id(), still belong to their object and must not be put into a Text.
struct TextRelease {
    void operator()(char* text) const { g_free(text); }
};
using Text = std::unique_ptr<char, TextRelease>;

// A GError filled by a GIO call, freed with it.
class Error {
public:
    ~Error()
    {
        // Null as long as no call has failed, and g_error_free() does not accept null.
        if (m_error)
            g_error_free(m_error);
    }
    // GIO expects the slot to be null on entry, so one Error serves a single call.
    GError** out() { return &m_error; }
    QString message() const
    {
        // The null case is real: contentTypeOf() also asks for a message when the query succeeded
        // but gave no type.
        return m_error ? QString::fromUtf8(m_error->message) : QStringLiteral("an unknown error");
    }

private:
    GError* m_error = nullptr;
};

// Copies all it needs into Qt strings, so the result outlives info. At most one of iconName and
// iconPath gets set; an icon of another kind, or none, leaves both empty.
DesktopApplications::Application valueOf(GAppInfo* info)
{
    DesktopApplications::Application application;
    application.id = QString::fromUtf8(g_app_info_get_id(info));
    application.name = QString::fromUtf8(g_app_info_get_display_name(info));
    GIcon* icon = g_app_info_get_icon(info);
    if (icon && G_IS_THEMED_ICON(icon)) {
        // The names run from the preferred one to its fallbacks, and the array belongs to the
        // icon.
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        if (names && names[0])
            application.iconName = QString::fromUtf8(names[0]);
    } else if (icon && G_IS_FILE_ICON(icon)) {
        // A GFile that has no local path yields null here.
        const Text path(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
        if (path)
            application.iconPath = QFile::decodeName(path.get());
    }
    return application;
}

// Why the file at hostPath cannot be handed to an application, or an empty string.
QString checkFile(const QByteArray& hostPath)
{
    struct stat status;
    // stat() follows links, so a dangling link is refused here with the reason for its missing
    // target.
    if (::stat(hostPath.constData(), &status) != 0)
        return ShellError::reasonOf(errno);
    // GIO reads the name back from the URI: it must be these very bytes.
    const QByteArray uri = DesktopApplications::fileUri(hostPath);
    const Object<GFile> file(g_file_new_for_uri(uri.constData()));
    const Text path(g_file_get_path(file.get()));
    if (!path || hostPath != path.get())
        return QStringLiteral("its name cannot be given to an application");
    return {};
}

// The MIME type of the file (from its name, or its first bytes where the name does not tell),
// or an empty string with the reason in failure.
QString contentTypeOf(const QByteArray& hostPath, QString* failure)
{
    const Object<GFile> file(g_file_new_for_path(hostPath.constData()));
    Error error;
    // Without a flag against following links, a link gets the type of what it leads to.
    const Object<GFileInfo> info(g_file_query_info(file.get(),
                                                   G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                   G_FILE_QUERY_INFO_NONE, nullptr, error.out()));
    const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
    if (!type) {
        *failure = QStringLiteral("its type cannot be told: ") + error.message();
        return {};
    }
    // type is borrowed from info, which therefore has to live until the return. It also stands in
    // when there is no MIME type for it.
    const Text mimeType(g_content_type_get_mime_type(type));
    return QString::fromUtf8(mimeType ? mimeType.get() : type);
}

QString descriptionOf(const QString& mimeType)
{
    const Text description(g_content_type_get_description(mimeType.toUtf8().constData()));
    return description ? QString::fromUtf8(description.get()) : mimeType;
}

// Returns an empty string once GIO has accepted the launch, which does not tell whether the
// application then managed to open the files. The callers run checkFile() on the paths first.
QString launch(GAppInfo* application, const QList<QByteArray>& hostPaths)
{
    // Owns the bytes that the nodes of list point to, so it must stay unchanged until the launch
    // call has returned.
    QList<QByteArray> uris;
    GList* list = nullptr;
    for (const QByteArray& path : hostPaths)
        uris.append(DesktopApplications::fileUri(path));
    for (const QByteArray& uri : uris)
        list = g_list_append(list, const_cast<char*>(uri.constData()));
    Error error;
    const bool launched = g_app_info_launch_uris(application, list, nullptr, error.out());
    // Frees the nodes only; their data belongs to uris.
    g_list_free(list);
    if (!launched)
        return QStringLiteral("%1 could not be started: %2")
            .arg(QString::fromUtf8(g_app_info_get_display_name(application)), error.message());
    return {};
}

} // namespace

QByteArray DesktopApplications::fileUri(const QByteArray& hostPath)
{
    return QByteArrayLiteral("file://") + hostPath.toPercentEncoding("/");
}

// Puts the default application first, then the others for the type. Whatever failure held is
// overwritten; if it is not empty on return, the list of applications is.
DesktopApplications::Choice DesktopApplications::applicationsFor(const QByteArray& hostPath,
                                                                 QString* failure)
{
    Choice choice;
    *failure = checkFile(hostPath);
    if (failure->isEmpty())
        choice.mimeType = contentTypeOf(hostPath, failure);
    if (!failure->isEmpty())
        return choice;
    choice.description = descriptionOf(choice.mimeType);
    const QByteArray type = choice.mimeType.toUtf8();
    // The false accepts applications that do not declare support for URIs.
    if (const Object<GAppInfo> preferred{
            g_app_info_get_default_for_type(type.constData(), false)}) {
        choice.applications.append(valueOf(preferred.get()));
        choice.hasDefault = true;
    }
    GList* all = g_app_info_get_all_for_type(type.constData());
    for (GList* entry = all; entry; entry = entry->next) {
        auto* info = static_cast<GAppInfo*>(entry->data);
        // openWith() finds an application by its id, so one without an id could not be started
        // from this list.
        if (g_app_info_get_id(info)) {
            const Application application = valueOf(info);
            // hasDefault is tested first because only then is the first entry the default, and the
            // list certain to have a first entry.
            if (!choice.hasDefault || application.id != choice.applications.first().id)
                choice.applications.append(application);
        }
    }
    // The call handed over the nodes and a reference on each entry; valueOf() has copied what is
    // kept.
    g_list_free_full(all, g_object_unref);
    return choice;
}

QString DesktopApplications::openWithDefault(const QByteArray& hostPath)
{
    QString failure = checkFile(hostPath);
    const QString mimeType = failure.isEmpty() ? contentTypeOf(hostPath, &failure) : QString();
    if (!failure.isEmpty())
        return failure;
    const Object<GAppInfo> application{
        g_app_info_get_default_for_type(mimeType.toUtf8().constData(), false)};
    if (!application)
        return QStringLiteral("no application is set to open files of this type (%1: %2)")
            .arg(descriptionOf(mimeType), mimeType);
    return launch(application.get(), {hostPath});
}

// Checks all paths before anything starts, so one unusable file means that none is opened. An
// empty list passes the checks and starts the application without files.
QString DesktopApplications::openWith(const QString& applicationId,
                                      const QList<QByteArray>& hostPaths)
{
    for (const QByteArray& path : hostPaths) {
        const QString failure = checkFile(path);
        if (!failure.isEmpty())
            return failure;
    }
    const Object<GDesktopAppInfo> application{
        g_desktop_app_info_new(applicationId.toUtf8().constData())};
    if (!application)
        return QStringLiteral("there is no application \"%1\" on this desktop").arg(applicationId);
    return launch(G_APP_INFO(application.get()), hostPaths);
}

} // namespace shell
