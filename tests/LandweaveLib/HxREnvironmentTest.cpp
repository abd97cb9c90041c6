/*
 * Checks the bridge that loads R into this process, runs scripts in it and moves values between
 * C++ and R. R can be started once per process, so cases about starting it run their bodies in
 * fresh child processes, while the others share one running R. Values typically enter R through
 * Define or Set, are checked by a script whose stopifnot makes RunR answer false, and come back
 * through GetValue and a conversion. R's global variables outlive the case that made them, so
 * names are visible to later cases in the same process.
 */
#include "LandweaveLib/HxREnvironment.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxLfit.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace HxREnvironmentTests
{

using LandweaveLib::HxREnvironment;
using LandweaveTest::TempDir;

namespace
{

// Debian's R home.
const std::string RHome = "/usr/lib/R";

// Runs R code through a script file; false when R raised an error.
bool RunR(const std::string& code)
{
    TempDir folder;
    LandweaveTest::WriteTextFile(folder.File("code.R"), code + "\n");
    // A temporary object is enough, because the running R belongs to the process and not to one
    // HxREnvironment. The script file disappears with the folder on return, but the values it
    // assigned stay in R.
    return HxREnvironment().LoadScript(folder.File("code.R"));
}

// Gives the message of the HxTextException that the conversion throws, so that a table of cases
// can compare texts. Other exception types pass through and fail the test. The fixed answer for no
// exception differs from each expected message.
std::string TextError(const HxSExp& value, void (*convert)(const HxSExp&))
{
    try
    {
        convert(value);
    }
    catch (const HxTextException& error)
    {
        return error.what();
    }
    return "(no error)";
}

// R has been started in this process by an earlier case or starts now, from whatever the
// environment says.
class REnvironmentTest : public testing::Test
{
protected:
    // A fatal failure in SetUp makes the framework skip the body, so no case works with an R that
    // did not start. Once R runs, further calls just answer true.
    void SetUp() override { ASSERT_TRUE(m_R.Load("")) << m_R.GetErrorMessage(); }

    HxREnvironment m_R;
};

// Cases about starting R run in a fresh process of this program, where R has not been started yet;
// the body reports failures through the exit code.
class RStartTest : public testing::Test
{
protected:
    // In this style the child starts the program anew and runs only the one test, instead of
    // forking the current process. A plain fork would inherit an R that an earlier case had
    // already started.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The parent cannot see failed expectations of the child, so the child turns them into exit code 1
// and the parent expects 0. The macro is variadic because commas outside parentheses, as in a
// declaration of two variables, would split the body into several arguments. Wrapping the body in
// a lambda lets a failed ASSERT leave the body and still reach the exit call.
#define EXPECT_IN_FRESH_PROCESS(...)                                                                         \
    do                                                                                                       \
    {                                                                                                        \
        const auto body = [&]                                                                                \
        {                                                                                                    \
            __VA_ARGS__;                                                                                     \
        };                                                                                                   \
        EXPECT_EXIT(                                                                                         \
            {                                                                                                \
                body();                                                                                      \
                std::exit(testing::Test::HasFailure() ? 1 : 0);                                              \
            },                                                                                               \
            testing::ExitedWithCode(0), "");                                                                 \
    } while (false)

} // namespace

TEST_F(RStartTest, NothingFoundAnswersFalseAndChangesNothing)
{
    // With R_HOME unset and PATH pointing nowhere, R can be found neither through the variable nor
    // by running it. The later steps check that a failed load leaves R_HOME exactly as it was,
    // whether set or unset. The last load, from the real folder, would fail if an earlier attempt
    // had left something behind. The changes to the environment end with the child process.
    EXPECT_IN_FRESH_PROCESS({
        HxREnvironment r;
        ::unsetenv("R_HOME");
        ::setenv("PATH", "/nonexistent", 1);
        EXPECT_FALSE(r.Load(""));
        EXPECT_FALSE(r.GetErrorMessage().empty());
        EXPECT_FALSE(r.Load("/nonexistent/lib"));
        EXPECT_NE(r.GetErrorMessage().find("/nonexistent/lib/libR.so"), std::string::npos)
            << r.GetErrorMessage();
        ::setenv("R_HOME", "/nonexistent", 1);
        EXPECT_FALSE(r.Load(""));
        EXPECT_STREQ(std::getenv("R_HOME"), "/nonexistent");
        ::unsetenv("R_HOME");
        EXPECT_FALSE(r.Load("/nonexistent/lib"));
        EXPECT_EQ(std::getenv("R_HOME"), nullptr);
        EXPECT_FALSE(HxREnvironment::IsInitialized());
        EXPECT_FALSE(HxREnvironment().GetValue("x").IsValid());
        // Nothing is left half loaded: R still starts afterwards.
        EXPECT_TRUE(r.Load(RHome + "/lib"));
    });
}

TEST_F(RStartTest, RHomeFromTheEnvironmentStartsROnceForAnyLaterFolder)
{
    // Once R is running, a folder that does not exist still gives true, since there is nothing
    // left to load. The script then asks R itself for its home, to show that the one from the
    // environment is in use.
    EXPECT_IN_FRESH_PROCESS({
        ::setenv("R_HOME", RHome.c_str(), 1);
        HxREnvironment r;
        EXPECT_TRUE(r.Load(""));
        EXPECT_TRUE(HxREnvironment::IsInitialized());
        EXPECT_TRUE(r.Load("/nonexistent/lib"));
        EXPECT_TRUE(HxREnvironment().Load(""));
        EXPECT_TRUE(RunR("stopifnot(R.home() == '" + RHome + "')"));
    });
}

TEST_F(RStartTest, AGivenFolderIsUsedAsItIsAndItsParentBecomesRHome)
{
    // PATH leads nowhere, so R_HOME can only come from the folder given: "/usr/lib/R/lib/" loses
    // its closing slash and its last part and leaves "/usr/lib/R".
    EXPECT_IN_FRESH_PROCESS({
        ::unsetenv("R_HOME");
        ::setenv("PATH", "/nonexistent", 1);
        HxREnvironment r;
        EXPECT_TRUE(r.Load(RHome + "/lib/"));
        EXPECT_STREQ(std::getenv("R_HOME"), RHome.c_str());
        EXPECT_TRUE(RunR("stopifnot(sum(1:10) == 55)"));
    });
}

TEST_F(RStartTest, WithoutRHomeRIsAskedForItsHome)
{
    // PATH stays as it is here, since with neither R_HOME nor a folder the R program found through
    // it is the remaining source. A successful load also sets R_HOME for the process.
    EXPECT_IN_FRESH_PROCESS({
        ::unsetenv("R_HOME");
        HxREnvironment r;
        EXPECT_TRUE(r.Load("")) << r.GetErrorMessage();
        EXPECT_STREQ(std::getenv("R_HOME"), RHome.c_str());
    });
}

TEST_F(RStartTest, RCannotStartAgainAfterUnload)
{
    // The held vector is made before Unload and outlives it. Converting it afterwards must throw
    // instead of reaching into an R that has ended, and its destructor also has to cope with that.
    // A second Unload answers true, so calling it twice is allowed.
    EXPECT_IN_FRESH_PROCESS({
        HxREnvironment r;
        EXPECT_TRUE(r.Load(""));
        const HxSExp held(std::vector<double>{1.0, 2.0});
        EXPECT_TRUE(r.Unload());
        EXPECT_FALSE(HxREnvironment::IsInitialized());
        EXPECT_FALSE(r.Load(""));
        EXPECT_FALSE(r.GetErrorMessage().empty());
        EXPECT_FALSE(r.LoadScript("whatever.R"));
        EXPECT_FALSE(r.GetValue("x").IsValid());
        EXPECT_THROW(static_cast<void>(static_cast<std::vector<double>>(held)), HxTextException);
        EXPECT_TRUE(r.Unload());
    });
}

TEST_F(RStartTest, TheFirstCallsMayComeFromAWorkerThread)
{
    EXPECT_IN_FRESH_PROCESS({
        bool loaded = false, ran = false;
        std::vector<double> quantiles;
        std::thread worker(
            [&]
            {
                // The object is made on the worker, so R is started from this thread and not from
                // the main one. R judges its stack use by the distance from a recorded start
                // address, and with the address of another thread's stack that check could fail
                // for no reason.
                HxREnvironment r;
                loaded = r.Load("");
                // Recursion deep enough to reach R's stack check, and a package loaded on demand.
                ran = loaded && RunR("f <- function(n) if (n == 0) 0 else 1 + f(n - 1)\n"
                                     "depth <- f(500)\n"
                                     "q <- stats::quantile(1:9, c(0.25, 0.75), names = FALSE)");
                // For the numbers 1 to 9 the quartiles lie at positions 1 + 8 * 0.25 = 3 and 1 + 8
                // * 0.75 = 7, so the results are exactly 3 and 7. The main thread reads the
                // captured variables only after join, so they need no lock.
                if (ran)
                    quantiles = r.GetValue("q");
            });
        worker.join();
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(ran);
        EXPECT_EQ(quantiles, (std::vector<double>{3.0, 7.0}));
        EXPECT_EQ(static_cast<int>(HxREnvironment().GetValue("depth")), 500);
    });
}

TEST_F(REnvironmentTest, ScriptsRunFromRelativePathsAndLeaveTheirValues)
{
    TempDir folder;
    LandweaveTest::WriteTextFile(folder.File("answer.R"), "answer <- 41 + 1\n");
    // The working directory belongs to the whole process. It is put back before the first check,
    // so that a failure cannot leave later cases in a folder that is about to be deleted.
    const boost::filesystem::path previous = boost::filesystem::current_path();
    boost::filesystem::current_path(folder.Path());
    // The result is kept and not checked at once, because the directory has to be restored first.
    const bool ran = m_R.LoadScript("answer.R");
    boost::filesystem::current_path(previous);
    EXPECT_TRUE(ran) << m_R.GetErrorMessage();
    EXPECT_EQ(static_cast<double>(m_R.GetValue("answer")), 42.0);
    EXPECT_TRUE(HxREnvironment::VariableExists("answer"));
}

TEST_F(REnvironmentTest, FailingScriptsAnswerFalseWithRsErrorText)
{
    // Three kinds of failure follow: an error raised while the script runs, a text that R cannot
    // parse because the expression is unfinished, and a file that does not exist. RunR uses an
    // object of its own, yet the message is read through m_R, so the error text is shared between
    // objects.
    EXPECT_FALSE(RunR("stop('broken on purpose')"));
    EXPECT_NE(m_R.GetErrorMessage().find("broken on purpose"), std::string::npos) << m_R.GetErrorMessage();
    EXPECT_FALSE(RunR("x <- (1 + "));
    EXPECT_FALSE(m_R.GetErrorMessage().empty());
    EXPECT_FALSE(m_R.LoadScript("/nonexistent/script.R"));
    // R goes on working after its errors.
    EXPECT_TRUE(RunR("after <- 'fine'"));
    EXPECT_EQ(static_cast<std::string>(m_R.GetValue("after")), "fine");
}

TEST_F(REnvironmentTest, FunctionsAreCalledWithoutArguments)
{
    // The operator <<- assigns to the global variable instead of a local one. The count of 2
    // therefore proves that both calls really ran, which their return values alone would not show.
    ASSERT_TRUE(RunR("calls <- 0\nbump <- function() calls <<- calls + 1\nfail <- function() stop('no')"));
    EXPECT_TRUE(m_R.CallFunction0("bump"));
    EXPECT_TRUE(m_R.CallFunction0("bump"));
    EXPECT_EQ(static_cast<double>(m_R.GetValue("calls")), 2.0);
    EXPECT_FALSE(m_R.CallFunction0("fail"));
    EXPECT_FALSE(m_R.CallFunction0("no_such_function_here"));
    EXPECT_FALSE(m_R.CallFunction0(""));
}

TEST_F(REnvironmentTest, UnboundNamesGiveEmptyValues)
{
    // The empty name is tried as well, because R itself treats a zero-length variable name as an
    // error, and that error must not get out to the caller.
    for (const std::string name : {"certainly_not_bound", ""})
    {
        SCOPED_TRACE(name);
        const HxSExp value = m_R.GetValue(name);
        EXPECT_FALSE(value.IsValid());
        // Conversions to a single value answer with a default when there is no value: NaN, 0 or an
        // empty text. A vector of texts comes back empty. Conversions to vectors of numbers are
        // stricter and throw, as a later case shows.
        EXPECT_TRUE(std::isnan(static_cast<double>(value)));
        EXPECT_EQ(static_cast<int>(value), 0);
        EXPECT_EQ(static_cast<std::string>(value), "");
        EXPECT_TRUE(static_cast<std::vector<std::string>>(value).empty());
        EXPECT_FALSE(HxREnvironment::VariableExists(name));
        EXPECT_FALSE(HxREnvironment::FunctionExists(name));
        // A failed Find must keep the value held before, so the 5 is still there afterwards.
        HxSExp unchanged(5);
        EXPECT_FALSE(unchanged.Find(name));
        EXPECT_EQ(static_cast<int>(unchanged), 5);
    }
}

TEST_F(REnvironmentTest, ExistenceCoversValuesOfEveryKind)
{
    ASSERT_TRUE(RunR("number <- 3"));
    // The answer depends on the name being bound and not on the kind of value, so a plain number
    // passes too. A true result does not promise that the name can be called.
    EXPECT_TRUE(HxREnvironment::FunctionExists("number"));
    EXPECT_TRUE(HxREnvironment::VariableExists("number"));
    EXPECT_TRUE(HxREnvironment::FunctionExists("lm"));
    // Objects of packages are computed on first use.
    const HxSExp pi = HxREnvironment::FindVariable("pi");
    EXPECT_EQ(pi.GetType(), 14);
    EXPECT_DOUBLE_EQ(static_cast<double>(pi), M_PI);
}

TEST_F(REnvironmentTest, VectorsGoToRAndComeBack)
{
    // Values go in as integers, doubles and texts, both as vectors and as single values. The empty
    // text and the non-ASCII letter are there to show that neither is lost or changed on the way.
    EXPECT_TRUE(HxSExp(std::vector<int>{1, -2, 3}).Define("vi"));
    EXPECT_TRUE(HxSExp(std::vector<double>{0.5, 1.25}).Define("vd"));
    EXPECT_TRUE(HxSExp(std::vector<std::string>{"a", "Zürich", ""}).Define("vs"));
    EXPECT_TRUE(HxSExp(7).Set("si"));
    EXPECT_TRUE(HxSExp(2.5).Set("sr"));
    EXPECT_TRUE(HxSExp(std::string("text")).Set("st"));
    // identical compares types as well as values, so an integer that arrived as a double would
    // fail against 7L. The umlaut is written as an escape that R resolves, so the comparison does
    // not depend on how R reads the bytes of the script file.
    ASSERT_TRUE(RunR("stopifnot(identical(vi, c(1L, -2L, 3L)), identical(vd, c(0.5, 1.25)),\n"
                     "  identical(vs, c('a', 'Z\\u00fcrich', '')), identical(si, 7L), identical(sr, 2.5),\n"
                     "  identical(st, 'text'))\n"
                     "ri <- rev(vi); rd <- vd * 2; rs <- toupper(vs); mixed <- c(1.5, NA)"))
        << m_R.GetErrorMessage();

    EXPECT_EQ(static_cast<std::vector<int>>(m_R.GetValue("ri")), (std::vector<int>{3, -2, 1}));
    EXPECT_EQ(static_cast<std::vector<double>>(m_R.GetValue("rd")), (std::vector<double>{1.0, 2.5}));
    EXPECT_EQ(static_cast<std::vector<std::string>>(m_R.GetValue("rs")),
              (std::vector<std::string>{"A", "ZÜRICH", ""}));
    // The numbers are R's own type codes: 13 for integer, 14 for double and 16 for character
    // vectors.
    EXPECT_EQ(m_R.GetValue("ri").GetType(), 13);
    EXPECT_EQ(m_R.GetValue("rd").GetType(), 14);
    EXPECT_EQ(m_R.GetValue("rs").GetType(), 16);
    // Numbers as texts are formatted by R.
    EXPECT_EQ(static_cast<std::vector<std::string>>(m_R.GetValue("ri")),
              (std::vector<std::string>{"3", "-2", "1"}));
    // A missing number has no digits to show, so it becomes the text NA, while its neighbour keeps
    // its decimals.
    EXPECT_EQ(static_cast<std::vector<std::string>>(m_R.GetValue("mixed")),
              (std::vector<std::string>{"1.5", "NA"}));
    // Conversions to a single value take the first element: rd holds 1 and 2.5 and gives 1, and ri
    // starts with 3.
    EXPECT_EQ(m_R.GetValue("rd").GetStringRepresentation(), "1");
    EXPECT_EQ(static_cast<int>(m_R.GetValue("rd")), 1);
    EXPECT_EQ(static_cast<double>(m_R.GetValue("ri")), 3.0);

    HxSExp value;
    // The same object takes on a new R type with each assignment, from 13 to 14 to 16, so the old
    // type does not force a conversion of the new value.
    EXPECT_EQ(value = 4, 4);
    EXPECT_EQ(value.GetType(), 13);
    EXPECT_EQ(value = 4.5, 4.5);
    EXPECT_EQ(value.GetType(), 14);
    EXPECT_EQ(value = std::string("now a text"), "now a text");
    EXPECT_EQ(value.GetType(), 16);
    EXPECT_EQ(static_cast<std::string>(value), "now a text");
    const std::vector<double> doubles{1, 2};
    value = doubles;
    EXPECT_EQ(static_cast<std::vector<double>>(value), doubles);
}

TEST_F(REnvironmentTest, AttributesNameNamesAndDims)
{
    HxSExp vector(std::vector<double>{1, 2, 3});
    EXPECT_EQ(vector.GetName(), "");
    EXPECT_TRUE(vector.GetNames().empty());
    // SetName and SetNames write two different attributes. The first labels the whole object under
    // 'name', the second labels its elements, which is what lets the script below look up 'b' and
    // find 2.
    EXPECT_TRUE(vector.SetName("label"));
    EXPECT_TRUE(vector.SetNames({"a", "b", "c"}));
    EXPECT_EQ(vector.GetName(), "label");
    EXPECT_EQ(vector.GetNames(), (std::vector<std::string>{"a", "b", "c"}));
    // R refuses more names than elements, and dimensions that do not fit, and goes on.
    EXPECT_FALSE(vector.SetNames({"a", "b", "c", "d"}));
    // Dimensions of 2 by 2 need four elements and the vector has three. R's error has to turn into
    // a plain false, and the names set before must still be there.
    EXPECT_FALSE(vector.SetDims({2, 2}));
    EXPECT_EQ(vector.GetNames(), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_TRUE(vector.Define("named"));
    EXPECT_TRUE(RunR("stopifnot(identical(attr(named, 'name'), 'label'), named[['b']] == 2)"))
        << m_R.GetErrorMessage();

    HxSExp matrix(std::vector<double>{1, 2, 3, 4, 5, 6});
    // R stores matrices column by column, so 1 to 6 become the columns (1, 2), (3, 4) and (5, 6).
    // That puts 3 in row 1, column 2, as the script checks.
    EXPECT_TRUE(matrix.SetDims({2, 3}));
    EXPECT_EQ(matrix.GetDims(), (std::vector<int>{2, 3}));
    ASSERT_TRUE(matrix.Define("m23"));
    EXPECT_TRUE(RunR("stopifnot(identical(dim(m23), c(2L, 3L)), m23[1, 2] == 3)")) << m_R.GetErrorMessage();
}

TEST_F(REnvironmentTest, MatricesConvertRowByRow)
{
    ASSERT_TRUE(RunR("m22 <- matrix(c(1, 2, 3, 4), 2)\n"
                     "m23 <- matrix(c(1, 2, 3, 4, 5, 6), nrow = 2)\n"
                     "m32 <- matrix(c(1, 2, 3, 4, 5, 6), nrow = 3)\n"
                     "correlation <- cor(cbind(a = c(1, 2, 3, 4), b = c(2, 4, 5, 9), c = c(4, 3, 2, 0)))"));
    using Matrix = std::vector<std::vector<double>>;
    // R fills columns first, so the values 1 to 4 give the rows (1, 3) and (2, 4). A conversion
    // that copied the storage order would give (1, 2) and (3, 4) instead. The two matrices that
    // are not square also show a mix-up of row and column counts, which a square one would hide.
    EXPECT_EQ(static_cast<Matrix>(m_R.GetValue("m22")), (Matrix{{1, 3}, {2, 4}}));
    EXPECT_EQ(static_cast<Matrix>(m_R.GetValue("m23")), (Matrix{{1, 3, 5}, {2, 4, 6}}));
    EXPECT_EQ(static_cast<Matrix>(m_R.GetValue("m32")), (Matrix{{1, 4}, {2, 5}, {3, 6}}));
    const Matrix correlation = m_R.GetValue("correlation");
    // Stops the case here if the size is wrong, because the loops below index three rows and
    // columns without further checks.
    ASSERT_EQ(correlation.size(), 3u);
    for (std::size_t r = 0; r < 3; ++r)
    {
        EXPECT_DOUBLE_EQ(correlation[r][r], 1.0);
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_DOUBLE_EQ(correlation[r][c], correlation[c][r]);
    }
}

TEST_F(REnvironmentTest, ConversionsOfTheWrongTypeThrowTextExceptions)
{
    ASSERT_TRUE(RunR("nothing <- NULL\nwhole <- 1:3\nreal <- c(1.5, 2)\nwords <- c('a', 'b')"));
    // Lambdas without captures turn into plain function pointers, which is what the table and
    // TextError take.
    const auto toIntegers = [](const HxSExp& v)
    {
        static_cast<void>(static_cast<std::vector<int>>(v));
    };
    const auto toDoubles = [](const HxSExp& v)
    {
        static_cast<void>(static_cast<std::vector<double>>(v));
    };
    const auto toMatrix = [](const HxSExp& v)
    {
        static_cast<void>(static_cast<std::vector<std::vector<double>>>(v));
    };
    // Conversions of vectors do not widen or narrow: integers are refused as doubles and doubles
    // as integers. The last row speaks of NULL and integer although the variable holds doubles,
    // because a matrix conversion reads the dimensions first, and a plain vector has none.
    const struct
    {
        const char* variable;
        void (*convert)(const HxSExp&);
        const char* error;
    } cases[] = {
        {"certainly_not_bound", toIntegers, "Invalid variable"},
        {"certainly_not_bound", toDoubles, "Invalid variable"},
        {"nothing", toIntegers, "Vector of type NULL, expected integer"},
        {"nothing", toDoubles, "Vector of type NULL, expected double"},
        {"real", toIntegers, "Vector of type double, expected integer"},
        {"whole", toDoubles, "Vector of type integer, expected double"},
        {"words", toDoubles, "Vector of type character, expected double"},
        {"real", toMatrix, "Vector of type NULL, expected integer"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.variable);
        EXPECT_EQ(TextError(m_R.GetValue(c.variable), c.convert), c.error);
    }
    // Seen as any standard exception too.
    EXPECT_THROW(toIntegers(m_R.GetValue("nothing")), std::exception);
    // R's NULL is a real value with type code 0 and therefore valid, unlike the result for an
    // unbound name.
    EXPECT_EQ(m_R.GetValue("nothing").GetType(), 0);
    EXPECT_TRUE(m_R.GetValue("nothing").IsValid());
}

TEST_F(REnvironmentTest, HeldValuesSurviveGarbageCollection)
{
    HxSExp held(std::vector<double>{1.5, 2.5, 3.5, 4.5});
    HxSExp copied;
    {
        const HxSExp original(std::vector<int>{7, 8, 9});
        // The original is destroyed at the end of this block, so from then on the copy itself has
        // to keep the R object from being collected.
        copied = original;
    }
    // Collect, then make R reuse freed cells of the same size many times over.
    EXPECT_TRUE(m_R.CallFunction0("gc"));
    ASSERT_TRUE(RunR("junk <- lapply(1:20000, function(i) c(i, i, i, i))\n"
                     "more <- lapply(1:20000, function(i) c(i, i, i))\nrm(junk, more)\ninvisible(gc())"));
    // The values are handed back to R only after the collections, so the script compares what the
    // C++ objects still held.
    EXPECT_TRUE(held.Set("kept"));
    EXPECT_TRUE(copied.Set("copied"));
    EXPECT_TRUE(RunR("stopifnot(identical(kept, c(1.5, 2.5, 3.5, 4.5)), identical(copied, 7:9))"))
        << m_R.GetErrorMessage();
    // A value taken from a variable outlives the variable.
    HxSExp taken = m_R.GetValue("kept");
    ASSERT_TRUE(RunR("rm(kept)\ninvisible(gc())\njunk <- lapply(1:20000, function(i) c(i, i, i, i))"));
    EXPECT_EQ(static_cast<std::vector<double>>(taken), (std::vector<double>{1.5, 2.5, 3.5, 4.5}));
}

TEST_F(REnvironmentTest, LockedBindingsRefuseAssignment)
{
    // pi belongs to R's base package and its binding is locked. The refusal must come back as
    // false, and the constant must keep its value.
    EXPECT_FALSE(HxSExp(3.0).Set("pi"));
    EXPECT_DOUBLE_EQ(static_cast<double>(m_R.GetValue("pi")), M_PI);
    // A default-made object holds no R value, so there is nothing to bind and the name stays
    // unknown.
    EXPECT_FALSE(HxSExp().Set("empty"));
    EXPECT_FALSE(HxSExp().Define("empty"));
    EXPECT_FALSE(HxREnvironment::VariableExists("empty"));
}

namespace
{
// Fills the six basis functions of the fit with the powers 1, x, x^2 up to x^5, so coefficient j
// belongs to x^j. For x = 2 the values are 1, 2, 4, 8, 16 and 32. The vector must already have
// room for six elements, as nothing here resizes it.
void Quintic(double x, NRVec<double>& values)
{
    double power = 1.0;
    for (int j = 0; j < 6; ++j, power *= x)
        values[j] = power;
}
} // namespace

TEST_F(REnvironmentTest, FifthDegreeFitAgreesWithRsLinearModel)
{
    const int count = 50;
    // The fixed seed gives the same points on each run, so a difference between the two fits can
    // be reproduced.
    std::mt19937 generator(20261214);
    std::normal_distribution<double> noise(0.0, 0.2);
    std::uniform_real_distribution<double> spread(-1.0, 1.0);
    std::vector<double> xs, ys;
    for (int i = 0; i < count; ++i)
    {
        const double x = spread(generator);
        xs.push_back(x);
        ys.push_back(0.3 - 1.1 * x + 2.4 * x * x + 0.6 * std::pow(x, 3) - 1.7 * std::pow(x, 4) +
                     0.9 * std::pow(x, 5) + noise(generator));
    }
    NRVec<double> coefficients(0.0, 6);
    NRMat<double> covariance(6, 6);
    double chiSquare = 0;
    // An error of 1.0 for each point makes chi square the plain sum of squared residuals, which is
    // what R computes as lmRss. The six true flags ask for all coefficients to be fitted, none
    // held at its starting zero.
    lfit(NRVec<double>(xs.data(), count), NRVec<double>(ys.data(), count), NRVec<double>(1.0, count),
         coefficients, NRVec<bool>(true, 6), covariance, chiSquare, Quintic);

    ASSERT_TRUE(HxSExp(xs).Define("x"));
    ASSERT_TRUE(HxSExp(ys).Define("y"));
    // raw = TRUE keeps the plain powers of x. By default poly uses orthogonal polynomials, whose
    // coefficients could not be compared with those of lfit. coef lists the intercept first and
    // then rising powers, the same order as Quintic.
    ASSERT_TRUE(RunR("fit <- lm(y ~ poly(x, 5, raw = TRUE))\n"
                     "lmCoefficients <- as.numeric(coef(fit))\n"
                     "lmRss <- sum(residuals(fit)^2)"))
        << m_R.GetErrorMessage();
    const std::vector<double> expected = m_R.GetValue("lmCoefficients");
    // The loop below indexes six expected values, so a different count has to end the case first.
    ASSERT_EQ(expected.size(), 6u);
    for (int j = 0; j < 6; ++j)
        EXPECT_NEAR(coefficients[j], expected[j], 1e-8) << j;
    EXPECT_NEAR(chiSquare, static_cast<double>(m_R.GetValue("lmRss")), 1e-8);
}

#undef EXPECT_IN_FRESH_PROCESS

} // namespace HxREnvironmentTests
