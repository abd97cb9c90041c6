// The built-in logistic fitter against R's glm() and glm.fit() on the same seeded data sets: seven
// layers, one set with two strongly correlated layers. Every set is measured twice: on all the
// processors the bench was given, then with the bench bound to one of them (R, started by the bench,
// inherits the binding). Each side runs five times and reports min / median / max; R times its fits
// with system.time after reading the file. The ratio is of the medians.
//
// bench_logistic_fit [processor]: the processor of the one-processor rows, by default the last one
// the bench may use.

#include "HxLogisticRegression.h"
#include "LandweaveAffinity.h"
#include "bench_timing.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Also written into the R script, so both sides repeat equally often and RunR knows how many times
// to read back.
constexpr int Runs = 5;
// Upper limit for our median divided by that of glm(). It decides the printed verdict only, not
// the exit code.
constexpr double Goal = 0.3;

// Stored by column: columns[j][i] belongs to the same sample as response[i], so every column is as
// long as the response.
struct DataSet
{
    std::string name;
    std::vector<bool> response;
    std::vector<std::vector<double>> columns;
};

// Draws samples from a known logistic model, so the fit has real coefficients to find. The same
// seed repeats the same set.
DataSet MakeData(const std::string& name, std::size_t samples, bool correlated, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform;
    // beta[0] is the intercept and beta[j + 1] belongs to layer j.
    const double beta[] = {-0.6, 0.8, -0.5, 0.3, 0.02, -0.9, 0.4, 0.15};
    const double scale[] = {1, 1, 2, 0.5, 40, 1, 3};
    DataSet data{name, {}, std::vector<std::vector<double>>(7)};
    for (std::size_t i = 0; i < samples; ++i)
    {
        double eta = beta[0];
        for (std::size_t j = 0; j < 7; ++j)
        {
            // Layer j is centred on 0.5 * j with a spread of scale[j]. Layer 4 has mean 2 and
            // deviation 40, so the fitters meet columns of very different size.
            double x = normal(random) * scale[j] + 0.5 * j;
            // Layer 0 of this sample was pushed earlier in this same inner loop, so back() is its
            // value. Noise of 0.05 on a deviation of 1 makes the two layers correlate at about
            // 0.999.
            if (correlated && j == 1)
                x = data.columns[0].back() + 0.05 * normal(random);
            data.columns[j].push_back(x);
            eta += beta[j + 1] * x;
        }
        // True with the model's probability: an eta of 0 gives 0.5, and an eta of -0.6 gives about
        // 0.35.
        data.response.push_back(uniform(random) < 1 / (1 + std::exp(-eta)));
    }
    return data;
}

// Response first, then the layers, with no header line. The R script depends on this order when it
// takes column 1 as y and the rest as x.
void WriteCsv(const DataSet& data, const std::string& path)
{
    std::ofstream file(path);
    file.imbue(std::locale::classic());
    char field[40];
    for (std::size_t i = 0; i < data.response.size(); ++i)
    {
        file << (data.response[i] ? 1 : 0);
        for (const auto& column : data.columns)
        {
            // 17 significant digits bring a double back unchanged, so R fits the same numbers. The
            // longest such field, comma included, is 25 characters.
            std::snprintf(field, sizeof field, ",%.17g", column[i]);
            file << field;
        }
        file << '\n';
    }
}

std::string Format(const Spread& spread)
{
    char text[80];
    std::snprintf(text, sizeof text, "%.4f / %.4f / %.4f s", spread.least, spread.median, spread.largest);
    return text;
}

struct RResult
{
    std::vector<double> glmSeconds;
    std::vector<double> glmFitSeconds;
    /// The threads of the R process after its fits, and the BLAS library it loaded.
    int threads = 0;
    std::string blas;
    // From the last glm() fit, intercept first and then the layers in column order.
    std::vector<double> coefficients;
};

// Runs R on the file; false when Rscript fails.
bool RunR(const std::string& csv, const std::string& folder, RResult& result)
{
    const std::string script = folder + "/fit.R";
    const std::string output = folder + "/fit.out";
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before Rscript starts.
    std::ofstream(script)
        << "d <- read.csv('" << csv << "', header = FALSE)\n"
        << "y <- d[[1]]; x <- as.matrix(d[-1]); X <- cbind(1, x)\n"
        << "df <- data.frame(y = y, x)\n"
        << "tg <- numeric(0); tf <- numeric(0)\n"
        << "for (i in 1:" << Runs << ") {\n"
        << "  tg <- c(tg, system.time(fit <- glm(y ~ ., data = df, family = binomial()))[['elapsed']])\n"
        << "  tf <- c(tf, system.time(glm.fit(X, y, family = binomial()))[['elapsed']])\n"
        << "}\n"
        << "threads <- sub('^Threads:[[:space:]]*', '', grep('^Threads:', readLines('/proc/self/status'), "
           "value = TRUE))\n"
        << "blas <- basename(extSoftVersion()[['BLAS']])\n"
        << "cat(tg, tf, threads, if (nzchar(blas)) blas else 'unknown', sprintf('%.17g', coef(fit)), "
           "'\\n')\n";
    // Standard output holds only the line that is parsed below. Messages on standard error are
    // dropped.
    const std::string command = "Rscript '" + script + "' > '" + output + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return false;
    std::ifstream in(output);
    in.imbue(std::locale::classic());
    // The reads follow the order of the script's cat(): glm times, glm.fit times, threads, BLAS
    // name, coefficients. The script writes 'unknown' for an empty BLAS name, because a missing
    // word would shift every later field.
    result.glmSeconds.resize(Runs);
    result.glmFitSeconds.resize(Runs);
    for (double& seconds : result.glmSeconds)
        in >> seconds;
    for (double& seconds : result.glmFitSeconds)
        in >> seconds;
    in >> result.threads >> result.blas;
    double value;
    while (in >> value)
        result.coefficients.push_back(value);
    // The loop must have stopped at the end of the file. A word that is no number, such as NA,
    // stops it earlier and makes the result false, as does a failed read of any field before.
    return in.eof() && !result.coefficients.empty();
}

// Measures one set on the processors the bench may use now; false when R failed.
bool MeasureRow(const DataSet& data, const std::string& csv, const std::string& folder,
                const std::string& where)
{
    std::vector<double> times;
    Parcelia::HxLogisticRegressionResult fit;
    for (int run = 0; run < Runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        // Each run overwrites fit, so the last one is compared with R.
        fit = Parcelia::FitLogisticRegression(data.response, data.columns);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const Spread ours = SpreadOf(times);
    const unsigned threads = Parcelia::LogisticFitThreads(data.response.size());
    std::printf("%s, %s:\n  FitLogisticRegression %s on %u thread%s (status %d)\n", data.name.c_str(),
                where.c_str(), Format(ours).c_str(), threads, threads == 1 ? "" : "s", fit.Status);
    // R starts only after our own runs are done, so the two never compete for processors.
    RResult r;
    if (!RunR(csv, folder, r))
    {
        std::printf("  Rscript failed\n");
        return false;
    }
    const Spread glm = SpreadOf(r.glmSeconds);
    const Spread glmFit = SpreadOf(r.glmFitSeconds);
    std::printf("  glm() %s, glm.fit() %s; R on %d thread%s (BLAS %s)\n", Format(glm).c_str(),
                Format(glmFit).c_str(), r.threads, r.threads == 1 ? "" : "s", r.blas.c_str());
    double worst = 0;
    // Coefficients are paired by index, intercept first on R's side. The difference is relative to
    // R's value, but the divisor is at least 1e-3, so a coefficient near zero does not inflate it.
    for (std::size_t k = 0; k < r.coefficients.size() && k < fit.Coefficients.size(); ++k)
    {
        const double scale = std::max(std::abs(r.coefficients[k]), 1e-3);
        worst = std::max(worst, std::abs(fit.Coefficients[k] - r.coefficients[k]) / scale);
    }
    // Below 1 means our fitter is faster; 0.3 means it needs three tenths of the time of glm().
    const double ratio = ours.median / glm.median;
    std::printf("  ratio of medians to glm() %.3f (goal <= %.1f: %s), to glm.fit() %.3f; largest coefficient "
                "difference to glm() %.2e relative (goal <= 1e-6)\n",
                ratio, Goal, ratio <= Goal ? "met" : "MISSED", ours.median / glmFit.median, worst);
    std::printf("  coefficients");
    for (double coefficient : fit.Coefficients)
        std::printf(" %.17g", coefficient);
    std::printf("\n");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Read before any binding, while the process still has its full set.
    const std::vector<int> allowed = LandweaveTest::AllowedProcessors();
    if (allowed.empty())
    {
        std::cerr << "bench_logistic_fit: the processors of the process cannot be read\n";
        return 1;
    }
    const int single = argc > 1 ? std::atoi(argv[1]) : allowed.back();
    if (std::find(allowed.begin(), allowed.end(), single) == allowed.end())
    {
        std::cerr << "bench_logistic_fit: processor " << single << " is not among those the bench may use\n";
        return 1;
    }
    std::ifstream loadFile("/proc/loadavg");
    std::string load;
    std::getline(loadFile, load);
    std::printf("load average at the start: %s\n", load.c_str());

    // The random part of the name keeps benches running at the same time out of each other's
    // files.
    const boost::filesystem::path folder =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("bench-logistic-%%%%-%%%%");
    boost::filesystem::create_directories(folder);
    const std::vector<DataSet> sets = {MakeData("100000 samples", 100000, false, 1),
                                       MakeData("300000 samples", 300000, false, 2),
                                       MakeData("300000 samples, two correlated layers", 300000, true, 3)};
    const std::string all = std::to_string(allowed.size()) + " processor" + (allowed.size() == 1 ? "" : "s");
    bool ok = true;
    for (const DataSet& data : sets)
    {
        const std::string csv = (folder / "data.csv").string();
        WriteCsv(data, csv);
        // MeasureRow stands left of &&, so it still runs after an earlier failure. The other way
        // round, one failed row would skip the rest.
        ok = MeasureRow(data, csv, folder.string(), "all " + all) && ok;
        // Declared after the row on all processors and inside the loop body, so its scope ends
        // with each set. The next set's first row relies on the binding being gone by then.
        const LandweaveTest::AffinityScope bound({single});
        if (!bound.Set())
        {
            std::printf("%s: the bench cannot bind itself to processor %d\n", data.name.c_str(), single);
            ok = false;
            // Without the binding the row would carry a wrong label, so it is skipped and the next
            // set goes on.
            continue;
        }
        ok = MeasureRow(data, csv, folder.string(), "bound to processor " + std::to_string(single)) && ok;
    }
    boost::filesystem::remove_all(folder);
    // Fails when R or the binding failed. Missed goals and coefficient differences are only
    // printed.
    return ok ? 0 : 1;
}
