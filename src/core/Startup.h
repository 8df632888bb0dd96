#pragma once

#include <QStringList>
#include <optional>

#include "framework/FolderItem.h"
#include "framework/SingleInstance.h"

class App;

// The start-up routines, from the process entry to the event loop.
//
// _Main: _ClaimDataFolder (a launch while the program runs brings the
// running one forward and ends here with 0, or with 1 after saying that it
// does not answer; where no lock can be had, the user is asked whether to
// open it all the same, and it ends with 1 when the answer is no; a data
// folder that is another user's, or a link of another user's, is not used:
// it ends with 1 after saying so), _Startup, then the framework's start-up with
// _MakeDefaultView as the default view (the main window is built, the
// application's Event_Open runs, then the main window opens), then the event
// loop; after it ends the application object is released. Returns the
// process's exit status.
int _Main();

// Everything before the application's Open event: _InitFileTypes,
// _NewAppInstance and _ApplicationAddMenuHandlers, in this order, after
// starting the derivation of the database files' keys in the background
// (App::PrepareDatabaseFiles). Returns
// the new application object (released by _EndApplication).
App& _Startup();

// The file types exist from here on.
void _InitFileTypes();
// Creates the application object with the shared menu bar MenuBar1 and
// registers it as the application object.
App& _NewAppInstance();
// The application's own menu handler: "FileNew".
void _ApplicationAddMenuHandlers();
// References the default window, the main window, which builds it.
void _MakeDefaultView();

// Releases the application object and every window still live, without
// running any event, then lets the data folder go.
void _EndApplication();

// One program per user: claims the data folder (made when missing, and
// made private to the user when it is the user's own, or a link of the
// user's own to a folder of the user's own) before anything in it is read
// or written, and so are the files in it where this process may use them
// (it owns the folder: a file open to others is replaced by a private
// copy; or nothing can be checked: modes only). Refused: the folder or the
// link at its place is another user's. As its owner, this process brings its
// front window forward when another launch asks.
//
// Before any of its files is opened, every entry in the folder that is not
// the user's own (what another user put there while it was open to others)
// is moved aside, by the process that owns the folder (or, where nothing
// can be checked, this one); the folder is listed once for all that the
// start looks for in it. Only the program's own files (its database files
// and what their engine keeps beside them, "Temp0.jpg", "Temp1.jpg",
// "Pict.png") are made private: nothing else in the folder, such as the
// pictures the user saved there, is opened. Private copies an owner before
// began and never ended are removed first.
SingleInstance::Outcome _ClaimDataFolder();

// What the last _ClaimDataFolder could not make private (no room for a
// private copy, ...): each file's name with why.
QList<FolderItem::LeftOpenFile> _FilesLeftOpen();
// What the last _ClaimDataFolder moved aside of other users' entries in the
// data folder, and what of theirs it could not move (with why).
QList<FolderItem::Listing::Moved> _EntriesSetAside();
QList<FolderItem::LeftOpenFile> _EntriesNotSetAside();
// The hidden entries of folder as the last _ClaimDataFolder listed it, for
// what else looks for such names there this start; none when it did not
// list that folder.
std::optional<QStringList> _DataFolderEntries(const QString& folder);
// Says on the standard error what _ClaimDataFolder moved aside. Where an
// entry of another user's could not be moved, the user is told (a message
// box) and False: the program must not use the folder.
bool _SayOthersEntries();
// Tells the user what _ClaimDataFolder could not make private and why (a
// message box, and a line on the standard error); nothing when it made
// everything private. The start goes on after it.
void _SayFilesLeftOpen();
