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
    return bus.call(message, QDBus::Block, 10000);
}

// The backdrop's pictures and styles, by property name; none when xfconf
// cannot be asked.
std::optional<std::map<QString, QVariant>> backdrop(QDBusConnection& bus)
{
    const QDBusMessage reply = call(bus, QStringLiteral("GetAllProperties"), { kChannel, QStringLiteral("/backdrop") });
    std::map<QString, QVariant> out;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // A channel without backdrop properties says so as an error.
        if (reply.errorName() == QLatin1String("org.xfce.Xfconf.Error.PropertyNotFound")
            || reply.errorName() == QLatin1String("org.xfce.Xfconf.Error.ChannelNotFound"))
            return out;
        return std::nullopt;
    }
    if (reply.arguments().isEmpty())
        return std::nullopt;
    const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        QVariant value = it.value();
        if (value.canConvert<QDBusVariant>() && value.typeId() == qMetaTypeId<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        if (kPicture.match(it.key()).hasMatch() || kStyle.match(it.key()).hasMatch())
            out[it.key()] = value;
    }
    return out;
}

bool setProperty(QDBusConnection& bus, const QString& name, const QVariant& value)
{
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
            // The first monitor's first workspace, in xfconf's order.
            if (result.picture.isEmpty() && value.toString().startsWith(QLatin1Char('/')))
                result.picture = value.toString();
        } else if (!picture && value.typeId() == QMetaType::Int) {
            saved.append(QJsonObject { { QStringLiteral("property"), name }, { QStringLiteral("number"), value.toInt() } });
        }
    }
    result.setting.insert(QStringLiteral("properties"), saved);
    return result;
}

bool XfceBackend::Show(const QString& file)
{
    std::optional<QDBusConnection> bus = SessionBusConnection();
    if (!bus)
        return false;
    const auto properties = backdrop(*bus);
    if (!properties)
        return false;
    bool shown = false;
    bool ok = true;
    for (const auto& [name, value] : *properties) {
        if (kPicture.match(name).hasMatch()) {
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
        if (kPicture.match(name).hasMatch() && entry.value(QStringLiteral("text")).isString())
            ok = setProperty(*bus, name, entry.value(QStringLiteral("text")).toString()) && ok;
        else if (kStyle.match(name).hasMatch() && entry.value(QStringLiteral("number")).isDouble())
            ok = setProperty(*bus, name, entry.value(QStringLiteral("number")).toInt()) && ok;
    }
    return ok;
}
