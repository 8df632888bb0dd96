#pragma once

#include <QString>
#include <functional>
#include <map>

// Menu handlers by menu item Name: the application's and each window's own.
class MenuHandlers {
public:
    void Add(const QString& itemName, std::function<bool()> handler);
    bool Has(const QString& itemName) const;
    // Runs the item's handler (its exceptions go to the application's
    // handler); true = handled, false also when there is none.
    bool Run(const QString& itemName);

private:
    std::map<QString, std::function<bool()>> m_handlers;
};
