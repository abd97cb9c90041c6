# Parcelia conversions: one NB row per current land system, one flag per new land system (1 allowed, 0 not).
{{#NB_ROW}}NB{{#NB_COL}} {{NB_VAL}}{{/NB_COL}}
{{/NB_ROW}}