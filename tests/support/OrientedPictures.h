#pragma once

#include <QSize>
#include <QString>

// Pictures stored turned, mirrored or from another corner, with what tells
// a viewer how to show them upright, written by tools other than the one
// the program reads with (Pillow, netpbm, libtiff's tools, exiftool; see
// oriented_pictures.py beside this file for the writers and what each
// orientation names). Upright each is the tests' Quarters of uprightSize.

struct OrientedWrite {
    bool written = false;
    // A tool is missing (its name in why): the caller skips.
    bool missingTool = false;
    QString why;
};

OrientedWrite WriteOrientedPicture(const QString& writer, const QString& orientation, const QSize& uprightSize,
                                   const QString& path);
