/*
 * Each static function passes its arguments to the DesktopPrintService function of the same name
 * and returns that result unchanged, so a test exercises the service's own code. The struct keeps
 * no state and needs no instance. Private members can be reached from here only while the service
 * names this struct as a friend, so renaming it means changing that declaration too.
 */
#pragma once
// Reaches DesktopPrintService's private helpers from tests.
#include "services/print/print_service.h"

struct DesktopPrintServiceTestAccess {
  // A plain function, not a coroutine: it hands back the service's task for the caller to await.
  static QCoro::Task<QString> exportDir(QString sub) { return DesktopPrintService::exportDir(std::move(sub)); }
  static QCoro::Task<QString> downloadsDir() { return DesktopPrintService::downloadsDir(); }
  static QString assetCacheFileName(const QString &url) { return DesktopPrintService::assetCacheFileName(url); }
  static bool isWidalItem(const DiagnosticReportItemModel &i) { return DesktopPrintService::isWidalItem(i); }
  static QString buildWidalSectionHtml(const QList<DiagnosticReportItemModel> &l) {
    return DesktopPrintService::buildWidalSectionHtml(l);
  }
  static int widalDilutionNum(const QString &t) { return DesktopPrintService::widalDilutionNum(t); }
  static qint64 settingInt(const Json &s, std::string_view k, qint64 d) {
    return DesktopPrintService::settingInt(s, k, d);
  }
  static bool settingBool(const Json &s, std::string_view k, bool d) {
    return DesktopPrintService::settingBool(s, k, d);
  }
  static QString resolveHeaderMode(const Json &s, const std::optional<QString> &u) {
    return DesktopPrintService::resolveHeaderMode(s, u);
  }
  static QString buildSignatoriesHtml(const DiagnosticReportModel &r, const Json &s, const QString &base,
                                      const PrintAssetMap &a) {
    return DesktopPrintService::buildSignatoriesHtml(r, s, base, a);
  }
  static QString stripDrPrefix(const QString &t) { return DesktopPrintService::stripDrPrefix(t); }
  static QString fmtMoney(double v) { return DesktopPrintService::fmtMoney(v); }
  static std::optional<QString> findChromiumExecutable() { return DesktopPrintService::findChromiumExecutable(); }
  // The strings are taken by value and moved on, so the caller's own copies are not tied to the
  // task.
  static QCoro::Task<bool> tryChromiumHtmlToPdf(QString html, QString out, QString tag) {
    return DesktopPrintService::tryChromiumHtmlToPdf(std::move(html), std::move(out), std::move(tag));
  }
};
