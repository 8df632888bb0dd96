/*
 * Keeps the selected row: SetListIndex maps an index outside 0..ListCount()-1 to -1 and shows it,
 * user choices only record it, and each real change fires Change.
 */
#include "framework/ListControl.h"

#include "framework/Application.h"

void ListControl::SetListIndex(int index)
{
    if (index < 0 || index >= ListCount())
        index = -1;
    if (index == m_index)
        return;
    m_index = index;
    showIndex();
    fireChange();
}

void ListControl::indexChosen(int index)
{
    if (m_quiet || index == m_index)
        return;
    m_index = index;
    fireChange();
}

void ListControl::fireChange()
{
    if (Change)
        Application::Guard(std::function<void()>(Change));
}
