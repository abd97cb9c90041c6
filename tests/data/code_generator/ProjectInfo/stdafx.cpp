// Carries a single PROJECT_NAME marker; the square brackets lie outside the double braces, as
// literal text.
stdafx.cpp [{{PROJECT_NAME}}]
