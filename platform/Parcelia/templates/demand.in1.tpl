# Parcelia demand: one DEMAND row per year from START_YEAR to END_YEAR, one value per service.
# An empty row keeps the demand of the year before.
N_YEARS {{N_YEARS}}
{{#DEMAND_ROW}}DEMAND{{#DEMAND_COL}} {{DEMAND_VAL}}{{/DEMAND_COL}}
{{/DEMAND_ROW}}