#pragma once

// The system's default language identifier, from the system locale.
int SystemLanguageId();
