#pragma once
// Which of its three views the catalogue page shows: the Test Master page
// (the lab's test categories), the Test Category page and the Test List page
// (both list the catalogue tests). Modes are only compared for identity.
#include <QString>

enum class CatalogViewMode { master, category, testList };

// "CatalogViewMode.master", "CatalogViewMode.category", "CatalogViewMode.testList".
QString catalogViewModeText(CatalogViewMode mode);
