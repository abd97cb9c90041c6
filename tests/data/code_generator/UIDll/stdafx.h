/* Includes no headers and has no include guard; it is one text line with a bracketed PROJECT_NAME
   marker. */
stdafx.h [{{PROJECT_NAME}}]
