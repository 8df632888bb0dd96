#include "core/ScriptWrappers.h"

#include <QMetaType>
#include <QVariant>

#include "desktop/ScriptRunner.h"
#include "framework/Seam.h"

namespace {

// A variant's text, as the program converts values to text everywhere:
// Booleans as "True"/"False", everything else as Qt writes it.
QString textOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

// Runs script `number`: directly when the list is empty, else with one
// typed parameter per argument.
ScriptRun runScript(int number, const QVariantList& args)
{
    QList<ScriptParam> params;
    for (const QVariant& arg : args) {
        if (arg.typeId() == QMetaType::Int)
            params << ScriptParam::Integer(arg.toInt());
        else
            params << ScriptParam::Text(textOf(arg));
    }
    return Seam<ScriptRunner>::get().Execute(number, params);
}

}

void MeOut(const QVariantList& args) { runScript(170, args); }
QString QuickPict0(const QVariantList& args) { return runScript(171, args).output; }
bool QuickPict1(const QVariantList& args) { return runScript(172, args).succeeded; }
void Tlucent0(const QVariantList& args) { runScript(173, args); }
void Tlucent1(const QVariantList& args) { runScript(174, args); }
QString TlucentX(const QVariantList& args) { return runScript(175, args).output; }
