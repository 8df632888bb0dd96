/*
 * Stores one handler per item name: Add replaces an earlier one, an empty std::function counts as
 * none, and Run calls a copy inside Application::Guard.
 */
#include "framework/MenuHandlers.h"

#include "framework/Application.h"

void MenuHandlers::Add(const QString& itemName, std::function<bool()> handler)
{
    m_handlers[itemName] = std::move(handler);
}

bool MenuHandlers::Has(const QString& itemName) const
{
    auto it = m_handlers.find(itemName);
    return it != m_handlers.end() && it->second;
}

bool MenuHandlers::Run(const QString& itemName)
{
    auto it = m_handlers.find(itemName);
    if (it == m_handlers.end() || !it->second)
        return false;
    auto handler = it->second;
    bool handled = false;
    Application::Guard([&] { handled = handler(); });
    return handled;
}
