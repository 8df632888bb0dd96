/*
 * Reads and changes the Xfce desktop picture through xfconf's D-Bus service, on the xfce4-desktop
 * channel. Read turns the backdrop's last-image and image-style properties into a setting: a
 * "properties" array of {property, text} or {property, number} objects. Its picture is the first
 * absolute path in name order. Show puts one file into every last-image property and turns styles
 * of kStyleNone into kStyleZoomed. Beneath merges the current setting with the one from before a
 * picture was shown. PutBack writes a setting's entries back. Every call opens the bus anew and
 * blocks, 10 s at most.
 */
#include "XfceBackend.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QJsonArray>
#include <QRegularExpression>
#include <map>

#include "BusConnection.h"

namespace {

const QString kService = QStringLiteral("org.xfce.Xfconf");
const QString kPath = QStringLiteral("/org/xfce/Xfconf");
const QString kInterface = QStringLiteral("org.xfce.Xfconf");
const QString kChannel = QStringLiteral("xfce4-desktop");
// The picture of one monitor's one workspace.
const QRegularExpression kPicture(QStringLiteral("^/backdrop/screen[^/]+/monitor[^/]+/workspace[^/]+/last-image$"));
const QRegularExpression kStyle(QStringLiteral("^/backdrop/screen[^/]+/monitor[^/]+/workspace[^/]+/image-style$"));
const int kStyleNone = 0;
const int kStyleZoomed = 5;

QDBusMessage call(QDBusConnection& bus, const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    // Blocks 10000 ms at most; a timeout comes back as an error reply.
    return bus.call(message, QDBus::Block, 10000);
}

// The backdrop's pictures and styles, by property name; none when xfconf
// cannot be asked.
std::optional<std::map<QString, QVariant>> backdrop(QDBusConnection& bus)
{
    const QDBusMessage reply = call(bus, QStringLiteral("GetAllProperties"), { kChannel, QStringLiteral("/backdrop") });
    std::map<QString, QVariant> out;
    // Any other error, or a reply without arguments, makes the caller fail.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // A channel without backdrop properties says so as an error.
        if (reply.errorName() == QLatin1String("org.xfce.Xfconf.Error.PropertyNotFound")
            || reply.errorName() == QLatin1String("org.xfce.Xfconf.Error.ChannelNotFound"))
            return out;
        return std::nullopt;
    }
    if (reply.arguments().isEmpty())
        return std::nullopt;
    // The reply's first argument is a map from property name to variant.
    const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        QVariant value = it.value();
        // Values that arrive still wrapped as QDBusVariant are unwrapped, so later type checks see
        // QString or int.
        if (value.canConvert<QDBusVariant>() && value.typeId() == qMetaTypeId<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        // Only picture and style properties are kept; the backdrop's other properties are dropped.
        if (kPicture.match(it.key()).hasMatch() || kStyle.match(it.key()).hasMatch())
            out[it.key()] = value;
    }
    return out;
}

// A picture or style property's monitor and workspace: its name less the
// last part.
QString placeOf(const QString& property) { return property.section(QLatin1Char('/'), 0, -2); }

// A setting's properties by name, in name order (xfconf's).
std::map<QString, QJsonObject> propertiesOf(const QJsonObject& setting)
{
    std::map<QString, QJsonObject> out;
    for (const QJsonValue& item : setting.value(QStringLiteral("properties")).toArray()) {
        const QJsonObject entry = item.toObject();
        // An entry with a name already seen replaces the earlier one.
        out[entry.value(QStringLiteral("property")).toString()] = entry;
    }
    return out;
}

// The first monitor's first workspace's picture, in xfconf's order; empty
// when none names a file.
QString firstPicture(const std::map<QString, QJsonObject>& properties)
{
    // The map runs in name order, so the first match is the smallest name. Only absolute paths
    // count.
    for (const auto& [name, entry] : properties) {
        const QString text = entry.value(QStringLiteral("text")).toString();
        if (kPicture.match(name).hasMatch() && text.startsWith(QLatin1Char('/')))
            return text;
    }
    return {};
}

bool setProperty(QDBusConnection& bus, const QString& name, const QVariant& value)
{
    // The value goes wrapped as a D-Bus variant. Only a method-return reply counts as success.
    return call(bus, QStringLiteral("SetProperty"), { kChannel, name, QVariant::fromValue(QDBusVariant(value)) }).type()
        == QDBusMessage::ReplyMessage;
}

}

std::optional<DesktopSetting> XfceBackend::Read()
{
    std::optional<QDBusConnection> bus = SessionBusConnection();
    if (!bus)
        return std::nullopt;
    const auto properties = backdrop(*bus);
    if (!properties)
        return std::nullopt;
    DesktopSetting result;
    QJsonArray saved;
    for (const auto& [name, value] : *properties) {
        const bool picture = kPicture.match(name).hasMatch();
        // Only the types these properties have: a picture is text, a style
        // a number.
        if (picture && value.typeId() == QMetaType::QString) {
            saved.append(QJsonObject { { QStringLiteral("property"), name }, { QStringLiteral("text"), value.toString() } });
        } else if (!picture && value.typeId() == QMetaType::Int) {
            saved.append(QJsonObject { { QStringLiteral("property"), name }, { QStringLiteral("number"), value.toInt() } });
        }
    }
    result.setting.insert(QStringLiteral("properties"), saved);
    // Goes through propertiesOf so the picture is chosen as Beneath chooses it.
    result.picture = firstPicture(propertiesOf(result.setting));
    return result;
}

std::optional<DesktopSetting> XfceBackend::Beneath(const DesktopSetting& now, const QJsonObject& before, const QString& shown) const
{
    std::map<QString, QJsonObject> properties = propertiesOf(now.setting);
    // The monitors and workspaces where the user has set a picture since.
    QStringList changed;
    // still is set once any place shows the picture that was put there; every other picture's
    // place goes into changed.
    bool still = false;
    for (const auto& [name, entry] : properties) {
        if (!kPicture.match(name).hasMatch())
            continue;
        if (entry.value(QStringLiteral("text")).toString() == shown)
            still = true;
        else
            changed << placeOf(name);
    }
    // When no place shows that picture any more, the user has replaced it everywhere, and nothing
    // is beneath it.
    if (!still)
        return std::nullopt;
    // Everywhere else, the picture and style as they were before it was
    // shown (showing it changed the styles that showed no picture too).
    for (const auto& [name, entry] : propertiesOf(before)) {
        // The place covers both last-image and image-style. Example: monitor0 still shows the
        // picture and monitor1 was changed since. Then monitor0 gets its old picture and style
        // back, and monitor1 keeps its current ones.
        if (!changed.contains(placeOf(name)))
            properties[name] = entry;
    }
    QJsonArray merged;
    for (const auto& [name, entry] : properties)
        merged.append(entry);
    // The merged entries are in name order.
    return DesktopSetting { firstPicture(properties), { { QStringLiteral("properties"), merged } } };
}

bool XfceBackend::Show(const QString& file)
{
    std::optional<QDBusConnection> bus = SessionBusConnection();
    if (!bus)
        return false;
    const auto properties = backdrop(*bus);
    if (!properties)
        return false;
    // shown stays false when the channel has no last-image property, and Show then fails even
    // though no call failed.
    bool shown = false;
    bool ok = true;
    for (const auto& [name, value] : *properties) {
        if (kPicture.match(name).hasMatch()) {
            // The call comes before "&& ok", so a failure does not stop the remaining properties
            // from being set.
            ok = setProperty(*bus, name, file) && ok;
            shown = true;
        } else if (value.typeId() == QMetaType::Int && value.toInt() == kStyleNone) {
            ok = setProperty(*bus, name, kStyleZoomed) && ok;
        }
    }
    return shown && ok;
}

bool XfceBackend::PutBack(const QJsonObject& setting)
{
    std::optional<QDBusConnection> bus = SessionBusConnection();
    if (!bus)
        return false;
    bool ok = true;
    for (const QJsonValue& item : setting.value(QStringLiteral("properties")).toArray()) {
        const QJsonObject entry = item.toObject();
        const QString name = entry.value(QStringLiteral("property")).toString();
        // JSON keeps every number as a double, hence isDouble and then toInt. Entries that match
        // neither case are skipped, and an empty array gives true.
        if (kPicture.match(name).hasMatch() && entry.value(QStringLiteral("text")).isString())
            ok = setProperty(*bus, name, entry.value(QStringLiteral("text")).toString()) && ok;
        else if (kStyle.match(name).hasMatch() && entry.value(QStringLiteral("number")).isDouble())
            ok = setProperty(*bus, name, entry.value(QStringLiteral("number")).toInt()) && ok;
    }
    return ok;
}
