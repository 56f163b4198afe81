/*
 * A widget that shows the settings heading and passes a press of its reports button to the
 * callback given at construction.
 */
#pragma once
// Settings page: the laboratory's settings.
#include <QWidget>
#include <functional>

class ErpStore;
class QPushButton;

class SettingsScreen : public QWidget {
  Q_OBJECT
public:
  SettingsScreen(ErpStore &store, std::function<void()> onOpenReports, QWidget *parent = nullptr);
  QPushButton *reportsDirectoryButton() const { return m_reports; }

private:
  ErpStore &m_store;
  std::function<void()> m_onOpenReports;
  QPushButton *m_reports;
};
