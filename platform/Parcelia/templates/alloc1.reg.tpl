# Parcelia suitability regressions: for each land system the constant and the coefficient of each
# driving factor (map sc1gr<FACTOR_NR>.fil.asc).
{{#REGRESSION}}REGRESSION
LU_ID {{LU_ID}}
CONSTANT {{CONSTANT}}
N_FACTORS {{N_FACTORS}}
{{#COEFFICIENTS}}COEFFICIENT {{COEFFICIENT}} FACTOR_NR {{FACTOR_NR}}
{{/COEFFICIENTS}}{{/REGRESSION}}