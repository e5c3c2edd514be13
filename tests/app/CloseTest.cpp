#include "RunningProgram.h"

namespace {

using CloseTest = RunningProgram;

// Nothing can be saved any more (a full or read-only disk): the close
// request of a logout or a kill still ends the program, and what it could
// not save is said on stderr, not in a box that nobody would answer.
TEST_F(CloseTest, ATerminationSignalEndsTheProgramWhenNothingCanBeSaved)
{
    startProgram();
    makeSettingsUnwritable();
    m_program.terminate();
    ASSERT_TRUE(m_program.waitForFinished(kTryLimitMs)) << "still running: a box waits for an answer";
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(m_program.readAllStandardError()).contains(profile("Kalvuno.ini に書き込めません")));
    EXPECT_FALSE(QFile::exists(profile("Current.ini"))) << "the close work ran to its end";
}

} // namespace
