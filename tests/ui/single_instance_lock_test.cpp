// One running program per data folder: a second start finds the folder held
// and ends; the folder is free again once the first has ended.
#include "single_instance_lock.h"

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SingleInstanceLock, ASecondStartOnTheSameFolderIsTurnedAway) {
  QTemporaryDir base;
  const QString folder = base.path() + QStringLiteral("/Qor_Lab_ERP/windows11");
  const QString other = base.path() + QStringLiteral("/Qor_Lab_ERP/other");

  auto first = std::make_unique<SingleInstanceLock>(folder);
  ASSERT_TRUE(first->acquire()) << "the folder is made when missing";
  EXPECT_TRUE(first->isHeld());
  EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + QLatin1String(SingleInstanceLock::kFileName)));
  EXPECT_TRUE(first->acquire()) << "asking again is harmless";

  SingleInstanceLock second(folder);
  EXPECT_FALSE(second.acquire());
  EXPECT_TRUE(second.heldByAnother());
  EXPECT_FALSE(second.isHeld());

  SingleInstanceLock elsewhere(other);
  EXPECT_TRUE(elsewhere.acquire()) << "another data folder is another workstation profile";

  first.reset();
  EXPECT_TRUE(second.acquire()) << "free again once the first program has ended";
}

// A lock left behind by a program that was killed does not keep the lab out.
TEST(SingleInstanceLock, ALockLeftByAKilledProgramIsTakenOver) {
  QTemporaryDir base;
  const QString folder = base.path() + QStringLiteral("/data");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + QLatin1Char('/') + QLatin1String(SingleInstanceLock::kFileName);
  // The lines QLockFile itself writes here (pid, application name, the
  // machine's name as this system gives it to QLockFile, which on Windows is
  // the upper-case computer name and not QSysInfo's host name), with the
  // first one made the pid of no process.
  QByteArray written;
  {
    QLockFile live(path);
    ASSERT_TRUE(live.tryLock(0));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    written = file.readAll();
  }
  ASSERT_FALSE(QFile::exists(path));
  const qsizetype firstLineEnd = written.indexOf('\n');
  ASSERT_GT(firstLineEnd, 0) << written.constData();
  const qint64 deadPid = 2147483000;
  QFile stale(path);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write(QByteArray::number(deadPid) + written.mid(firstLineEnd));
  stale.close();

  SingleInstanceLock next(folder);
  EXPECT_TRUE(next.acquire());
}
