/* Defines no resource identifiers; its one line is text that names itself and carries the
   PROJECT_NAME marker. */
resource.h [{{PROJECT_NAME}}]
