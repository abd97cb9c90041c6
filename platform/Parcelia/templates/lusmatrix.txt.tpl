# Parcelia land-system services: one LUS row per land system, the amount of each service one cell supplies.
{{#LUS_ROW}}LUS{{#LUS_COL}} {{LUS_VAL}}{{/LUS_COL}}
{{/LUS_ROW}}