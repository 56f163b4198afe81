/*
 * Draws a labelled selector around a frameless combo box and exposes it to screen readers as one
 * combo box. The owner fills the list with setEntries() and then picks what is shown with
 * showIndex(); a user's choice is passed to choose(). The closed box paints its own stored text,
 * not the combo's item text, so an entry can read differently when closed. The label sits across
 * the top outline, and the size hint, child placement and painting all share the same label band
 * and padding.
 */
#include "theme/erp_dropdown.h"

#include "theme/erp_icons.h"
#include "theme/erp_theme.h"
#include "theme/erp_wheel_guard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionComboBox>

// The inner selector: a plain combo box drawn without frame or underline,
// showing the owner's value and a chevron.
class ErpDropdownCombo : public QComboBox {
public:
  explicit ErpDropdownCombo(QWidget *parent) : QComboBox(parent) {
    setFrame(false);
    // Drawn here, not by the theme's combo box look.
    setProperty("erpNativeCombo", true);
    setFont(ErpTheme::font(13));
    setCursor(Qt::PointingHandCursor);
    // A wheel over the closed selector scrolls the page unless it has the focus.
    ErpWheelGuard::install(this);
  }
  // The text painted while the list is closed. showIndex() writes it, so picking an entry in the
  // list does not change it by itself.
  QString closedText;

protected:
  bool event(QEvent *e) override {
    // The reader announces the inner box, which has the focus: it carries the
    // selector's name (given to the selector after it was built).
    if (e->type() == QEvent::Show || e->type() == QEvent::FocusIn) {
      if (auto *owner = qobject_cast<ErpDropdownBase *>(parentWidget())) {
        const QString name = owner->accessibleName().isEmpty() ? owner->label() : owner->accessibleName();
        if (!name.isEmpty() && (accessibleName().isEmpty() || accessibleName() == m_ownerName)) {
          m_ownerName = name;
          setAccessibleName(name);
        }
      }
    }
    return QComboBox::event(e);
  }

  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int arrow = 18;
    // Keeps the chevron's 18 pixels and a 6 pixel gap free. In a box 200 wide with an icon, the
    // text starts at 22 (16 + 6) and has 153 pixels before it is elided.
    QRect textRect = rect().adjusted(0, 0, -(arrow + 6), 0);
    int index = currentIndex();
    int x = textRect.x();
    if (index >= 0) {
      QIcon icon = itemIcon(index);
      if (!icon.isNull()) {
        QSize s(16, 16);
        p.drawPixmap(QRect(QPoint(x, (height() - s.height()) / 2), s), icon.pixmap(s, devicePixelRatioF()));
        x += s.width() + 6;
      }
      QFontMetrics fm(font());
      p.setPen(isEnabled() ? erpColor(ErpColor::text) : erpColor(ErpColor::hint));
      p.drawText(QRect(x, 0, textRect.right() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                 fm.elidedText(closedText, Qt::ElideRight, textRect.right() - x));
    }
    QRect ar(width() - arrow, (height() - arrow) / 2, arrow, arrow);
    QColor glyph = erpColor(isEnabled() ? ErpColor::textMuted : ErpColor::hint);
    p.drawPixmap(ar, ErpIcons::tinted(ErpIcons::glyph(ErpGlyph::chevronDown), ar.size(), glyph, devicePixelRatioF()));
  }

private:
  QString m_ownerName;
};

namespace {
// The selector reads as a combo box with its shown value; pressing it
// through the accessibility bus opens its list.
class ErpDropdownAccessible : public QAccessibleWidget {
public:
  explicit ErpDropdownAccessible(ErpDropdownBase *dropdown) : QAccessibleWidget(dropdown, QAccessible::ComboBox) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString name = QAccessibleWidget::text(t);
      // Falls back to the visible label when no accessible name was set.
      return name.isEmpty() ? dropdown()->label() : name;
    }
    if (t == QAccessible::Value) return dropdown()->shownText();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    // There is no separate open flag; the list counts as expanded while its view is on screen.
    s.expanded = dropdown()->comboBox()->view() && dropdown()->comboBox()->view()->isVisible();
    // The inner combo is the focus proxy and holds the real focus, so the outer widget's own focus
    // state would not tell.
    s.focused = dropdown()->comboBox()->hasFocus();
    return s;
  }
  QStringList actionNames() const override {
    return {QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()};
  }
  void doAction(const QString &name) override {
    if (name == QAccessibleActionInterface::showMenuAction() || name == QAccessibleActionInterface::pressAction()) {
      dropdown()->comboBox()->showPopup();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

private:
  // The cast holds because the constructor accepts nothing but an ErpDropdownBase.
  ErpDropdownBase *dropdown() const { return static_cast<ErpDropdownBase *>(widget()); }
};

QAccessibleInterface *dropdownAccessible(const QString &, QObject *object) {
  if (auto *dropdown = qobject_cast<ErpDropdownBase *>(object)) return new ErpDropdownAccessible(dropdown);
  // Null tells Qt that this factory does not handle the object, so other factories can.
  return nullptr;
}
} // namespace

ErpDropdownBase::ErpDropdownBase(const QString &label, QWidget *parent) : QWidget(parent), m_label(label) {
  // A function-local static runs its initialiser once, so the factory is installed with the first
  // dropdown and not again for later ones.
  static const bool accessibleInstalled = [] {
    QAccessible::installFactory(dropdownAccessible);
    return true;
  }();
  Q_UNUSED(accessibleInstalled);
  m_combo = new ErpDropdownCombo(this);
  m_combo->setObjectName(QStringLiteral("erpDropdownCombo"));
  if (!label.isEmpty()) m_combo->setAccessibleName(label);
  setFocusProxy(m_combo);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // activated is sent for a user's choice, even of the entry already selected, and not for
  // setCurrentIndex(), so showIndex() cannot trigger choose().
  connect(m_combo, &QComboBox::activated, this, [this](int index) { choose(index); });
}

QMargins ErpDropdownBase::contentPadding() const {
  return m_label.isEmpty() ? QMargins(12, 10, 12, 10) : QMargins(12, 11, 12, 11);
}

// Checks m_shown because setEntries() resets the index but leaves the old closed text in the
// combo.
QString ErpDropdownBase::shownText() const { return m_shown >= 0 ? m_combo->closedText : QString(); }

QComboBox *ErpDropdownBase::comboBox() const { return m_combo; }

void ErpDropdownBase::setEntries(const std::vector<Entry> &entries) {
  m_entries = entries;
  // Rebuilding the list changes the current index, and listeners must not take that for a
  // selection.
  QSignalBlocker block(m_combo);
  m_combo->clear();
  for (const Entry &e : m_entries) m_combo->addItem(e.icon, e.text);
  m_shown = -1;
  // A combo box selects its first item by itself when items are added to an empty list. This
  // undoes that, so nothing is shown until showIndex() is called.
  m_combo->setCurrentIndex(-1);
  // The size hint depends on the entry texts, so the layout has to ask for it again.
  updateGeometry();
  placeCombo();
}

void ErpDropdownBase::showIndex(int index) {
  // An index outside the entries shows nothing instead of reading past the end.
  if (index < -1 || index >= int(m_entries.size())) index = -1;
  m_shown = index;
  QSignalBlocker block(m_combo);
  m_combo->setCurrentIndex(index);
  m_combo->closedText =
      index >= 0 ? m_entries[size_t(index)].closedText.value_or(m_entries[size_t(index)].text) : QString();
  // Assigning the text does not repaint, and setCurrentIndex() does nothing when the index is
  // unchanged.
  m_combo->update();
}

int ErpDropdownBase::labelBand() const {
  return m_label.isEmpty() ? 0 : QFontMetrics(ErpTheme::font(12, 700)).height();
}

QSize ErpDropdownBase::sizeHint() const {
  QMargins pad = contentPadding();
  QFontMetrics fm(m_combo->font());
  int textW = 60;
  for (const Entry &e : m_entries) textW = qMax(textW, fm.horizontalAdvance(e.closedText.value_or(e.text)));
  int comboH = fm.height() + 4;
  // The 24 is the chevron's 18 plus its 6 pixel gap. Only half the label band adds height, as the
  // outline starts at its middle. With a band of 16, a text height of 18 and padding of 11, the
  // height is 8 + 11 + 22 + 11 = 52.
  return QSize(pad.left() + textW + 24 + pad.right(), labelBand() / 2 + pad.top() + comboH + pad.bottom());
}

QSize ErpDropdownBase::minimumSizeHint() const { return QSize(80, sizeHint().height()); }

void ErpDropdownBase::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  placeCombo();
}

void ErpDropdownBase::placeCombo() {
  QMargins pad = contentPadding();
  int top = labelBand() / 2 + pad.top();
  // Mirrors the sum in sizeHint(): at a height of 52 the top is 19, which leaves the combo the 22
  // pixels counted there.
  m_combo->setGeometry(QRect(pad.left(), top, width() - pad.left() - pad.right(), height() - top - pad.bottom()));
}

void ErpDropdownBase::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The resting outline, also with focus or an open list.
  QRectF box = QRectF(0, labelBand() / 2, width(), height() - labelBand() / 2).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(erpColor(ErpColor::border), 1));
  p.setBrush(isEnabled() ? Qt::white : erpColor(ErpColor::fillSubtle));
  p.drawRoundedRect(box, 8, 8);
  if (!m_label.isEmpty()) {
    QFont f = ErpTheme::font(12, 700);
    QFontMetrics fm(f);
    // One pixel over the rounded advance, so a label that fits is never cut.
    int w = qMin(fm.horizontalAdvance(m_label) + 1, width() - 2 * 12 - 8);
    QRectF gap(12 - 4, 0, w + 8, labelBand());
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Wipes the piece of outline behind the label, so it must follow the box and precede the text.
    // With a band of 16 it covers y 7 to 10, over the line drawn at 8.5.
    p.drawRect(gap.adjusted(0, labelBand() / 2.0 - 1, 0, -labelBand() / 2.0 + 2));
    p.setFont(f);
    p.setPen(erpColor(ErpColor::primary));
    p.drawText(QRectF(12, 0, w, labelBand()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(m_label, Qt::ElideRight, w));
  }
}
