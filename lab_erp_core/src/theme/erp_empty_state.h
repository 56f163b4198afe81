#pragma once
// The centred muted line a list shows in place of its rows when it has none
// ("No staff accounts found matching filter."), with the room the pages give
// it above and below.
#include <QString>

class ErpTextLabel;

ErpTextLabel *erpEmptyStateLabel(const QString &text, const QString &objectName);
