/*
 * Pins when the size checks of ModelUtil pass and the exact message they raise otherwise. Each
 * case wraps one call in a function object; MessageOf runs it and turns the outcome into text,
 * empty for a pass, so that one loop can compare them all.
 */
#include "LandweaveSDK/ModelUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ModelUtilTests
{

namespace
{
using Matrix = std::vector<std::vector<int>>;

/// The message of the size error `check` raises, after checking its origin; empty when it passes.
std::string MessageOf(const std::function<void()>& check)
{
    try
    {
        check();
    }
    catch (const HxException& error)
    {
        // These checks do not end the function, so the message is still returned and compared when
        // the origin is wrong.
        EXPECT_EQ("LandweaveSDK", error.m_SourceLibrary);
        EXPECT_EQ("ModelUtil", error.m_SourceFile);
        EXPECT_EQ(1013, error.m_Code);
        return error.what();
    }
    return std::string();
}
} // namespace

TEST(ModelUtil, SizeChecksNameTheParameterAndBothSizes)
{
    struct Case
    {
        std::function<void()> check;
        std::string message;
    };
    const Matrix twoByThree{{1, 2, 3}, {4, 5, 6}};
    // Its rows have 2, 1 and 3 columns. Checked for 2 columns, it is reported at M[1], the first
    // row that differs, although M[2] differs too. CheckRowCount accepts it as 3 rows, since it
    // ignores their lengths.
    const Matrix ragged{{1, 2}, {3}, {4, 5, 6}};
    const Case cases[] = {
        {[] {
             ModelUtil::CheckVectorSize(std::vector<double>{1, 2}, 2, "V", "land systems");
         },
         ""},
        {[] {
             ModelUtil::CheckVectorSize(std::vector<double>{1, 2}, 3, "ElasticityParameters", "land systems");
         },
         "ElasticityParameters has 2 land systems, but should have 3."},
        {[] { ModelUtil::CheckVectorSize(std::vector<int>(), 1, "V", "items"); },
         "V has 0 items, but should have 1."},
        {[&] { ModelUtil::CheckMatrixSize(twoByThree, 2, 3, "M", "rows", "columns"); }, ""},
        {[&] { ModelUtil::CheckMatrixSize(twoByThree, 3, 3, "M", "rows", "columns"); },
         "M has 2 rows, but should have 3."},
        {[&] { ModelUtil::CheckMatrixSize(twoByThree, 2, 2, "M", "rows", "columns"); },
         "M[0] has 3 columns, but should have 2."},
        {[&] { ModelUtil::CheckMatrixSize(ragged, 3, 2, "M", "rows", "columns"); },
         "M[1] has 1 columns, but should have 2."},
        {[] { ModelUtil::CheckMatrixSize(Matrix(), 0, 5, "M", "rows", "columns"); }, ""},
        {[&] { ModelUtil::CheckRowCount(ragged, 3, "Neighborhoods", "land systems"); }, ""},
        {[&] { ModelUtil::CheckRowCount(ragged, 4, "Neighborhoods", "land systems"); },
         "Neighborhoods has 3 land systems, but should have 4."},
    };
    // A matrix with no rows passes for any column count, here 5, as there is no row to compare.
    for (const Case& c : cases)
        EXPECT_EQ(c.message, MessageOf(c.check));
}

} // namespace ModelUtilTests
