#pragma once

#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace ParceliaUITest
{

/// A data set of the logistic fitter's reference files and R's results on it.
struct LogisticData
{
    std::vector<bool> response;
    std::vector<std::vector<double>> columns;
    /// Per parameter, the intercept first: estimate, standard error, z value, p-value.
    std::vector<std::vector<double>> coefficients;
    std::vector<double> fitted;
    double auc = 0;
};

/// The rows of a CSV file of numbers; empty when it cannot be read.
inline std::vector<std::vector<double>> ReadNumberRows(const std::string& path)
{
    std::vector<std::vector<double>> rows;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
    {
        if (line.empty())
            continue;
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        std::vector<double> row;
        std::string field;
        while (std::getline(fields, field, ','))
        {
            std::istringstream number(field);
            number.imbue(std::locale::classic());
            double value = 0;
            number >> value;
            row.push_back(value);
        }
        rows.push_back(row);
    }
    return rows;
}

/// Reads `<name>.csv` (response, then the layers), `<name>_coef.csv`, `<name>_fitted.csv` and
/// `<name>_auc.csv` from `folder`.
inline LogisticData ReadLogisticData(const std::string& folder, const std::string& name)
{
    LogisticData data;
    for (const std::vector<double>& row : ReadNumberRows(folder + "/" + name + ".csv"))
    {
        data.response.push_back(row[0] != 0);
        data.columns.resize(row.size() - 1);
        for (std::size_t j = 1; j < row.size(); ++j)
            data.columns[j - 1].push_back(row[j]);
    }
    data.coefficients = ReadNumberRows(folder + "/" + name + "_coef.csv");
    for (const std::vector<double>& row : ReadNumberRows(folder + "/" + name + "_fitted.csv"))
        data.fitted.push_back(row[0]);
    const auto auc = ReadNumberRows(folder + "/" + name + "_auc.csv");
    if (!auc.empty())
        data.auc = auc[0][0];
    return data;
}

} // namespace ParceliaUITest
