/*
 * Checks how errors leave a component: the handler receives a full report, then the caller gets an
 * exception whose number says that the report has been made. The fixture installs a handler that
 * collects the reports, so each test can compare what was reported with what was raised. An error
 * that carries this number on entry is raised again without a second report.
 */
#include "platform/ole/componenterror.h"
#include "platform/ole/errorobject.h"

#include <gtest/gtest.h>

namespace {

struct ErrorObjectTest : ::testing::Test
{
    QList<ErrorReport> reports;
    void SetUp() override
    {
        // The handler holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture is destroyed.
        ErrorObject::setHandler([this](const ErrorReport &report) { reports << report; });
    }
    void TearDown() override { ErrorObject::setHandler({}); }
};

TEST_F(ErrorObjectTest, RaiseReportedReportsOnceAndRaisesAlreadyReported)
{
    ErrorReport report;
    report.number = 13;
    report.project = "Dunmar";
    report.module = "MLListBox";
    report.procedure = "AddItem";
    report.description = "Type mismatch";
    try {
        ErrorObject::raiseReported(report);
        // Reached only if nothing was raised; without it a call that simply returned would skip
        // the checks in the catch block.
        FAIL() << "no error raised";
    } catch (const ComponentError &error) {
        // The caller sees the marker number, while the original 13 survives only in the report;
        // description and source still travel with the exception.
        EXPECT_EQ(error.number(), ComponentError::AlreadyReported);
        EXPECT_EQ(error.description(), "Type mismatch");
        EXPECT_EQ(error.source(), "Dunmar.MLListBox.AddItem");
    }
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].number, 13);
    EXPECT_EQ(reports[0].procedure, "AddItem");
}

TEST_F(ErrorObjectTest, AnErrorAlreadyReportedIsPassedOver)
{
    ErrorReport report;
    report.number = ComponentError::AlreadyReported;
    // Passing over means only that no report is made: the exception must still reach the caller.
    EXPECT_THROW(ErrorObject::raiseReported(report), ComponentError);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(ErrorObjectTest, RaiseUnexpectedNamesTheSourceAndKeepsTheModuleVariablesAndParameters)
{
    const ErrorSource source{"Pellit", "Pellit 1.1.0", "Tooltip"};
    try {
        // The source is put together from the project, the module and this procedure name, and the
        // two lists go into the report's context.
        ErrorObject::raiseUnexpected(source, "UpdateTool", 9, "Subscript out of range", {"m_ToolIndex = 2"},
                                     {"ToolObj = cmdOK"});
        FAIL() << "no error raised";
    } catch (const ComponentError &error) {
        EXPECT_EQ(error.number(), ComponentError::AlreadyReported);
        EXPECT_EQ(error.source(), "Pellit.Tooltip.UpdateTool");
    }
    ASSERT_EQ(reports.size(), 1);
    const ErrorReport &report = reports[0];
    EXPECT_EQ(report.number, 9);
    EXPECT_EQ(report.description, "Subscript out of range");
    EXPECT_EQ(report.version, "1.1.0") << "the version number alone";
    // The module variable belongs in the second list and the parameter in the fourth; local and
    // global variables stay empty but keep their tags.
    EXPECT_EQ(report.context, ErrorObject::contextText({}, {"m_ToolIndex = 2"}, {}, {"ToolObj = cmdOK"}));
}

TEST(ErrorObject, ContextTextHasTheFixedTagsInOrder)
{
    EXPECT_EQ(ErrorObject::contextText({"i = 3"}, {}, {}, {"Index = 7"}),
              "<Variables>\n<LocalVariables>\ni = 3\n</LocalVariables>\n<ModuleVariables>\n"
              "</ModuleVariables>\n<GlobalVariables>\n</GlobalVariables>\n</Variables>\n"
              "<Parameters>\nIndex = 7\n</Parameters>");
}

} // namespace
