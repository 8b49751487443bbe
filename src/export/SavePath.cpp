#include "export/SavePath.h"

std::string CompleteSavePath(const std::string& chosen, SaveFileType type) {
    const char* extension = nullptr;
    switch (type) {
    case SaveFileType::Text:
        extension = ".txt";
        break;
    case SaveFileType::Bitmap:
        extension = ".bmp";
        break;
    case SaveFileType::Excel:
        extension = ".xls";
        break;
    case SaveFileType::All:
        return chosen;
    }
    if (extension == nullptr || chosen.find(extension) != std::string::npos) {
        return chosen;
    }
    return chosen + extension;
}

std::string ReplaceQuestion(const std::string& name) {
    return name + " уже существует.\nВы хотите заменить его?";
}
