#pragma once

#include <QString>

#include "framework/Bundle.h"

// A bundle whose root is any folder (root may change at any time).
class FakeBundle : public BundleLocation {
public:
    FakeBundle() = default;
    explicit FakeBundle(const QString& rootPath) : root(rootPath) { }
    QString RootPath() override { return root; }

    QString root;
};
