# Parcelia land-system service conversion: one LUSCONV row per land system, one value per service.
{{#LUSCONV_ROW}}LUSCONV{{#LUSCONV_COL}} {{LUSCONV_VAL}}{{/LUSCONV_COL}}
{{/LUSCONV_ROW}}