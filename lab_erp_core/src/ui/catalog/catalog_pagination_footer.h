#pragma once
// The paging footer of the catalogue's three views: "Showing a to b of n
// <noun>" and, with two or more pages, "Previous", "Page p / n" and "Next".
// From 520 px the text and the controls share one line, the controls at its
// right end; narrower, the controls go below the text.
#include "pages/catalog/catalog_paging.h"

#include <QWidget>
#include <functional>

class ErpPillLabel;
class ErpTextLabel;
class QGridLayout;
class QPushButton;

class CatalogPaginationFooter final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CatalogPaginationFooter)
public:
  CatalogPaginationFooter(std::function<void()> onPrevious, std::function<void()> onNext, QWidget *parent = nullptr);

  // Hidden when the total is 0.
  void setPaging(const CatalogPageSlice &slice, const QString &text);
  bool isSingleLine() const { return m_singleLine; }
  QString text() const;
  QString pageLabel() const;

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void arrange(bool singleLine);

  ErpTextLabel *m_text;
  QWidget *m_controls;
  QPushButton *m_previous;
  ErpPillLabel *m_page;
  QPushButton *m_next;
  QGridLayout *m_grid;
  bool m_singleLine = true;
};
