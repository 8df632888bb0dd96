#pragma once

// Everything the framework layer offers, in one include.
#include "framework/Text.h"
#include "framework/Shell.h"
#include "framework/Clock.h"
#include "framework/FolderItem.h"
#include "framework/Bundle.h"
#include "framework/Launcher.h"
#include "framework/Picture.h"
#include "framework/Graphics.h"
#include "framework/DatabaseRecord.h"
#include "framework/RecordSet.h"
#include "framework/Database.h"
#include "framework/DatabaseKeys.h"
