#pragma once
// "Send Report via WhatsApp": prepares one report for the patient in the
// messaging service (MessagingDispatchState holds the steps). The PDF is
// made and put on the clipboard as soon as the dialog opens; the user checks
// the number and the message and opens the click-to-chat page in the web
// client or the app. The dialog gives nothing back.
#include "pages/reports/messaging_dispatch_state.h"
#include "theme/erp_record_dialog.h"

#include <QCoro/QCoroTask>

class ErpCardFrame;
class ErpIconView;
class ErpMultilineField;
class ErpStore;
class ErpTextLabel;
class QLineEdit;
class QPushButton;

class MessagingDispatchDialog final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MessagingDispatchDialog)
public:
  MessagingDispatchDialog(QWidget *from, ErpStore &store, DiagnosticReportModel report,
                          MessagingDispatchSeams seams = {});

  MessagingDispatchState &state() { return *m_state; }

  // "Send via WhatsApp Web" (web) and "Open in WhatsApp App": one at a time.
  QCoro::Task<> dispatch(bool web);
  // "Copy Message": the trimmed message on the clipboard as text.
  void copyMessage();

protected:
  // The PDF is made once the dialog is on screen: a preparation that ended
  // before (the own PDF writer can finish at once) would find the dialog not
  // shown and leave its box at "Downloading Report PDF..." for good.
  void showEvent(QShowEvent *event) override;

private:
  QWidget *buildBody();
  QWidget *buildPdfBox(QWidget *parent);
  void refresh();

  MessagingDispatchState *m_state;
  bool m_dispatching = false;
  ErpCardFrame *m_pdfBox = nullptr;
  ErpIconView *m_pdfIcon = nullptr;
  ErpTextLabel *m_pdfTitle = nullptr;
  ErpTextLabel *m_pdfSubtitle = nullptr;
  QWidget *m_pdfButtons = nullptr;
  QLineEdit *m_phone = nullptr;
  ErpTextLabel *m_phoneError = nullptr;
  ErpMultilineField *m_message = nullptr;
};

// Opens the dispatch dialog of `report` over `from`'s window; completes when
// it has gone.
QCoro::Task<> showMessagingDispatchDialog(QWidget *from, ErpStore &store, DiagnosticReportModel report,
                                          MessagingDispatchSeams seams = {});
