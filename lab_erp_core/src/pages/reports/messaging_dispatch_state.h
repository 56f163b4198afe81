#pragma once
// MessagingDispatchState: the "Send Report via WhatsApp" dialog without its
// widgets. When the dialog opens it saves the report as a PDF in Downloads
// and puts the file on the clipboard, proposes the patient's number and a
// ready message with the report's verification links, and on request opens
// the messaging service's click-to-chat page with both filled in. Nothing is
// sent by the program itself: the user pastes the PDF and presses send.
//
// Every step that ends after a wait (the PDF, the clipboard, the hand-off of
// the link) goes on only while the dialog is still shown; the dialog sets the
// check once.
#include "models/patient_records.h"
#include "models/session.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class StoreView;
struct TestCatalogItem;
struct ReferralDoctorModel;

// The one outside step the dialog starts at opening, replaceable by tests:
// writing the report's PDF (base URL, catalogue, doctors, lab, report), which
// gives the file's path or throws.
struct MessagingDispatchSeams {
  std::function<QCoro::Task<QString>(QString, QList<TestCatalogItem>, QList<ReferralDoctorModel>, LabInfo,
                                     DiagnosticReportModel)>
      makePdf;
};

// What a dispatch did: the link handed to the system and the notice to show.
struct MessagingDispatchOutcome {
  QString link;
  QString notice;
  std::optional<QString> file; // the PDF; the notice then offers to open it
  // Whether the system took the link (a browser or the app started). When it
  // did not, the notice says so and names the chat to open by hand.
  bool opened = true;

  bool operator==(const MessagingDispatchOutcome &) const = default;
};

class MessagingDispatchState : public QObject {
  Q_OBJECT
public:
  MessagingDispatchState(const StoreView &store, DiagnosticReportModel report, MessagingDispatchSeams seams = {},
                         QObject *parent = nullptr);
  ~MessagingDispatchState() override;

  void setShownCheck(std::function<bool()> isShown) { m_isShown = std::move(isShown); }
  bool isShown() const { return !m_isShown || m_isShown(); }

  const DiagnosticReportModel &report() const { return m_report; }

  // ---- Fields ------------------------------------------------------------------
  QString phoneText;   // the patient's phone at opening
  QString messageText; // the ready message; the user may edit it
  std::optional<QString> phoneError;
  std::optional<QString> pdfFile; // the saved PDF, once ready
  bool preparing = true;          // the PDF is being made
  bool copied = false;            // the PDF went on the clipboard
  std::optional<QString> pdfError;

  // Starts making the PDF and putting it on the clipboard; once only, when
  // the dialog opens. The dialog does not wait for it.
  void startPreparingPdf();
  // Waits for the preparation started at opening (not starting another);
  // the file, or none when it failed.
  QCoro::Task<std::optional<QString>> preparedPdf();

  // The number for the link: "91" before a 10-digit number, 11 digits and
  // more as they are; none with the phone error set for anything shorter.
  std::optional<QString> formatPhone();
  // Typing in the phone field, and its clear button.
  void editPhone(const QString &text);

  // Checks the number, waits for the PDF when it is not ready, puts it on
  // the clipboard again and opens the click-to-chat link (web client or app).
  // None when the number is refused (the error is set) or the dialog went
  // away meanwhile; then nothing more happens.
  QCoro::Task<std::optional<MessagingDispatchOutcome>> dispatch(bool web);

  // ---- Texts -------------------------------------------------------------------
  // The message as it goes out: trimmed.
  QString messageToSend() const;
  // "<name> (<UHID>) • Report #<number>".
  QString patientStrip() const;
  QString patientName() const; // "Patient" without a patient
  // The PDF box: its first line and, with a file, the line under it.
  QString pdfTitle() const;
  std::optional<QString> pdfSubtitle() const;

  // The ready message for `report` with links under `baseUrl`.
  static QString buildMessage(const QString &baseUrl, const DiagnosticReportModel &report, const QString &labName,
                              const QString &formatsUrl);
  // Percent-encoding of a URI component over UTF-8: everything but letters,
  // digits and - _ . ! ~ * ' ( ) is encoded.
  static QString encodeUriComponent(const QString &text);
  // `address` + "/send?phone=<phone>&text=<encoded message>".
  static QString chatLink(const QString &address, const QString &phone, const QString &message);

signals:
  void changed();

private:
  struct PdfJob;
  // Makes the PDF, copies it while the dialog is shown, records the outcome
  // in `job` and, while shown, in the state.
  static QCoro::Task<> runPreparation(QPointer<MessagingDispatchState> self, std::shared_ptr<PdfJob> job,
                                      MessagingDispatchSeams seams, QString baseUrl, QList<TestCatalogItem> tests,
                                      QList<ReferralDoctorModel> doctors, LabInfo lab, DiagnosticReportModel report);

  const StoreView &m_store;
  DiagnosticReportModel m_report;
  MessagingDispatchSeams m_seams;
  std::function<bool()> m_isShown;
  // Shared with the running preparation and every dispatch waiting for it,
  // so neither depends on the dialog staying alive.
  std::shared_ptr<PdfJob> m_job;
};
