/*
 * Two shared integers holding a window position, both zero until set.
 */
#include "core/Module1.h"

namespace Module1 {
int WindowLeft = 0;
int WindowTop = 0;
}
