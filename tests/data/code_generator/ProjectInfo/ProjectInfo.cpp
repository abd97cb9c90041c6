// Puts the PROJECT_NAME marker straight after the file name, without square brackets around it.
ProjectInfo.cpp {{PROJECT_NAME}}
