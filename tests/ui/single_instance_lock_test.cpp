// One running program per data folder: a second start finds the folder held
// and ends; the folder is free again once the first has ended.
#include "single_instance_lock.h"

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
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
  // The form QLockFile writes: pid, application name, host name; no process
  // runs under that pid.
  const qint64 deadPid = 2147483000;
  QFile stale(folder + QLatin1Char('/') + QLatin1String(SingleInstanceLock::kFileName));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write(QByteArray::number(deadPid) + "\nqor\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  stale.close();

  SingleInstanceLock next(folder);
  EXPECT_TRUE(next.acquire());
}
