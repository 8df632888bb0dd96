#include "framework/DatabaseKeys.h"

#include <QByteArray>

namespace {

QString keyFrom(const char* variable, const char* builtIn)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString::fromUtf8(builtIn) : value;
}

}

// The program's own keys: printable ASCII mixed with Greek letters, the same
// for every start.
QString DatabaseKeys::DataKey()
{
    return keyFrom("QUORVANE_DATA_KEY", "Kq7#Δp2!vΛm9&RzΗΣt4@wΩx8%nΨb3*hΦΜ");
}

QString DatabaseKeys::PreferencesKey()
{
    return keyFrom("QUORVANE_PREFERENCES_KEY", "pW5^Θe1~Lk7(Ξa3)Us9Πq+2Γj=Fd6Ζy0ΛΒ");
}
