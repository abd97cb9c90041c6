// The built-in logistic fitter against R's glm() and glm.fit() on the same seeded data sets: seven
// layers, one set with two strongly correlated layers. R times its fits with system.time after
// reading the file; both sides report the median of their runs.

#include "HxLogisticRegression.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr int Runs = 5;

struct DataSet
{
    std::string name;
    std::vector<bool> response;
    std::vector<std::vector<double>> columns;
};

DataSet MakeData(const std::string& name, std::size_t samples, bool correlated, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform;
    const double beta[] = {-0.6, 0.8, -0.5, 0.3, 0.02, -0.9, 0.4, 0.15};
    const double scale[] = {1, 1, 2, 0.5, 40, 1, 3};
    DataSet data{name, {}, std::vector<std::vector<double>>(7)};
    for (std::size_t i = 0; i < samples; ++i)
    {
        double eta = beta[0];
        for (std::size_t j = 0; j < 7; ++j)
        {
            double x = normal(random) * scale[j] + 0.5 * j;
            if (correlated && j == 1)
                x = data.columns[0].back() + 0.05 * normal(random);
            data.columns[j].push_back(x);
            eta += beta[j + 1] * x;
        }
        data.response.push_back(uniform(random) < 1 / (1 + std::exp(-eta)));
    }
    return data;
}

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
            std::snprintf(field, sizeof field, ",%.17g", column[i]);
            file << field;
        }
        file << '\n';
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct RResult
{
    double glmSeconds = 0;
    double glmFitSeconds = 0;
    std::vector<double> coefficients;
};

// Runs R on the file; false when Rscript fails.
bool RunR(const std::string& csv, const std::string& folder, RResult& result)
{
    const std::string script = folder + "/fit.R";
    const std::string output = folder + "/fit.out";
    std::ofstream(script)
        << "d <- read.csv('" << csv << "', header = FALSE)\n"
        << "y <- d[[1]]; x <- as.matrix(d[-1]); X <- cbind(1, x)\n"
        << "df <- data.frame(y = y, x)\n"
        << "tg <- numeric(0); tf <- numeric(0)\n"
        << "for (i in 1:" << Runs << ") {\n"
        << "  tg <- c(tg, system.time(fit <- glm(y ~ ., data = df, family = binomial()))[['elapsed']])\n"
        << "  tf <- c(tf, system.time(glm.fit(X, y, family = binomial()))[['elapsed']])\n"
        << "}\n"
        << "cat(median(tg), median(tf), sprintf('%.17g', coef(fit)), '\\n')\n";
    const std::string command = "Rscript '" + script + "' > '" + output + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return false;
    std::ifstream in(output);
    in.imbue(std::locale::classic());
    in >> result.glmSeconds >> result.glmFitSeconds;
    double value;
    while (in >> value)
        result.coefficients.push_back(value);
    return !result.coefficients.empty();
}

} // namespace

int main()
{
    const boost::filesystem::path folder =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("bench-logistic-%%%%-%%%%");
    boost::filesystem::create_directories(folder);
    const std::vector<DataSet> sets = {MakeData("100000 samples", 100000, false, 1),
                                       MakeData("300000 samples", 300000, false, 2),
                                       MakeData("300000 samples, two correlated layers", 300000, true, 3)};
    bool ok = true;
    for (const DataSet& data : sets)
    {
        const std::string csv = (folder / "data.csv").string();
        WriteCsv(data, csv);
        std::vector<double> times;
        Parcelia::HxLogisticRegressionResult fit;
        for (int run = 0; run < Runs; ++run)
        {
            const auto start = std::chrono::steady_clock::now();
            fit = Parcelia::FitLogisticRegression(data.response, data.columns);
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        const double ours = Median(times);
        RResult r;
        if (!RunR(csv, folder.string(), r))
        {
            std::cout << data.name << ": Rscript failed; FitLogisticRegression " << ours << " s\n";
            ok = false;
            continue;
        }
        double worst = 0;
        for (std::size_t k = 0; k < r.coefficients.size() && k < fit.Coefficients.size(); ++k)
        {
            const double scale = std::max(std::abs(r.coefficients[k]), 1e-3);
            worst = std::max(worst, std::abs(fit.Coefficients[k] - r.coefficients[k]) / scale);
        }
        std::printf("%s: FitLogisticRegression %.4f s (status %d), glm() %.4f s, glm.fit() %.4f s\n",
                    data.name.c_str(), ours, fit.Status, r.glmSeconds, r.glmFitSeconds);
        std::printf(
            "  ratio to glm() %.3f (goal <= 0.3), to glm.fit() %.3f; largest coefficient difference %.2e "
            "relative (goal <= 1e-6)\n",
            ours / r.glmSeconds, ours / r.glmFitSeconds, worst);
    }
    boost::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
