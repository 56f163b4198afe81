#pragma once
// A labelled drop-down selector for values of any type.
//
// The selector keeps no selection of its own: it shows the value its owner
// passed (setValue) and reports a choice through onChanged; until the owner
// passes the chosen value back, it keeps showing the old one. A value that
// matches no entry shows an empty selector.
//
//   auto *unit = new ErpDropdown<QString>(m_unit, "Unit", {{"Years", "Years"}, {"Months", "Months"}},
//                                         [this](const QString &v) { m_unit = v; refresh(); });
#include <QComboBox>
#include <QIcon>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class ErpDropdownCombo;

// The untyped part: the box, the floating label and the list.
class ErpDropdownBase : public QWidget {
  Q_OBJECT
public:
  struct Entry {
    QString text;
    QIcon icon;
    // Shown in the closed selector in place of `text` when set.
    std::optional<QString> closedText;
  };

  ErpDropdownBase(const QString &label, QWidget *parent = nullptr);

  // The inner padding: 12 left and right; 11 above and below with a label,
  // 10 without.
  QMargins contentPadding() const;
  QString label() const { return m_label; }
  int shownIndex() const { return m_shown; }
  QString shownText() const;
  QComboBox *comboBox() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void setEntries(const std::vector<Entry> &entries);
  void showIndex(int index);
  // The user chose `index`; the owner may call setValue from here.
  virtual void choose(int index) = 0;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  int labelBand() const;
  void placeCombo();

  QString m_label;
  ErpDropdownCombo *m_combo;
  std::vector<Entry> m_entries;
  int m_shown = -1;
};

template <typename T> struct ErpDropdownItem {
  T value;
  QString text;
  QIcon icon = {};
};

template <typename T> class ErpDropdown : public ErpDropdownBase {
public:
  using SelectedItemBuilder = std::function<QString(const ErpDropdownItem<T> &)>;

  ErpDropdown(std::optional<T> value, const QString &label, std::vector<ErpDropdownItem<T>> items,
              std::function<void(const T &)> onChanged, SelectedItemBuilder selectedItemBuilder = {},
              QWidget *parent = nullptr)
      : ErpDropdownBase(label, parent), m_items(std::move(items)), m_value(std::move(value)),
        m_onChanged(std::move(onChanged)), m_selectedItemBuilder(std::move(selectedItemBuilder)) {
    refreshEntries();
    showIndex(indexOf(m_value));
  }

  void setValue(std::optional<T> value) {
    m_value = std::move(value);
    showIndex(indexOf(m_value));
  }
  const std::optional<T> &value() const { return m_value; }

  void setItems(std::vector<ErpDropdownItem<T>> items) {
    m_items = std::move(items);
    refreshEntries();
    showIndex(indexOf(m_value));
  }
  const std::vector<ErpDropdownItem<T>> &items() const { return m_items; }

  // Chooses the entry as a click would (for keyboard-free callers and tests).
  void activate(int index) { choose(index); }

protected:
  void choose(int index) override {
    if (index >= 0 && index < int(m_items.size()) && m_onChanged) {
      T chosen = m_items[index].value; // the callback may replace the items
      auto changed = m_onChanged;
      changed(chosen);
    }
    showIndex(indexOf(m_value));
  }

private:
  int indexOf(const std::optional<T> &v) const {
    if (!v) return -1;
    for (int i = 0; i < int(m_items.size()); ++i)
      if (m_items[i].value == *v) return i;
    return -1;
  }
  void refreshEntries() {
    std::vector<Entry> entries;
    entries.reserve(m_items.size());
    for (const auto &item : m_items) {
      Entry e{item.text, item.icon, std::nullopt};
      if (m_selectedItemBuilder) e.closedText = m_selectedItemBuilder(item);
      entries.push_back(std::move(e));
    }
    setEntries(entries);
  }

  std::vector<ErpDropdownItem<T>> m_items;
  std::optional<T> m_value;
  std::function<void(const T &)> m_onChanged;
  SelectedItemBuilder m_selectedItemBuilder;
};
