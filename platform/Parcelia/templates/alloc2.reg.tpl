# Parcelia neighbourhood regressions: for each land system the constant and the coefficient
# (BETA_VAL) of each neighbourhood of neighmat.txt (numbered by COEFFICIENT from 0).
{{#REGRESSION}}REGRESSION
LU_ID {{LU_ID}}
CONSTANT {{CONSTANT}}
N_FACTORS {{N_FACTORS}}
{{#COEFFICIENTS}}BETA_VAL {{BETA_VAL}} COEFFICIENT {{COEFFICIENT}}
{{/COEFFICIENTS}}{{/REGRESSION}}