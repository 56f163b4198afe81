#pragma once
// The frame of a page whose full screen is still being built: the page title
// bar and a short note, with room below for the page's own controls.
#include <QIcon>
#include <QString>

class QVBoxLayout;
class QWidget;

namespace PagePlaceholder {
// Lays out `page` with its title bar and a note; returns the column so the
// page can add its controls under the note.
QVBoxLayout *build(QWidget *page, const QIcon &icon, const QString &title, const QString &subtitle);
} // namespace PagePlaceholder
