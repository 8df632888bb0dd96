/*
 * Builds help-tag texts afresh at each call; the ones that name the program join a fixed opening,
 * the current AppTitle and a closing phrase.
 */
#include "capture/HelpTags.h"

#include "core/App.h"

namespace {

// AppTitle is read at each call, so a tag built before Event_Open sets it carries an empty title.
QString ifEnabled(const QString& rest)
{
    return QStringLiteral("If this checkbox is enabled, ") + App::instance().AppTitle + rest;
}

}

QString ShowScreenshotHelpTag()
{
    return ifEnabled(QStringLiteral(" will locate the file after a screenshot is taken"));
}

QString PlayAudioHelpTag()
{
    return ifEnabled(QStringLiteral(" will make a short sound after a screenshot is taken"));
}

QString AutoNumberHelpTag(const QString& what)
{
    // The caller's text follows directly, with no space or full stop added, so the caller supplies
    // its own wording and punctuation.
    return ifEnabled(QStringLiteral(" will number every screenshot you take instead of overwriting to ") + what);
}

QString ShowPointerHelpTag()
{
    return QStringLiteral("If this checkbox is enabled, the Mouse pointer will appear on the screenshot");
}

QString DelayHelpTag()
{
    return QStringLiteral("Enable this checkbox to delay in taking a screenshot");
}

QString MarkerOpeningHelpTag()
{
    return App::instance().AppTitle + QStringLiteral(" cannot locate the destination folder/volume");
}

QString WrongExtensionHelpTag()
{
    return QStringLiteral("Please select the file destination with the correct file extension");
}
