#pragma once

#include <map>
#include <string>

namespace grsdk {

/// Names that override those of single model files; empty where the default applies.
struct ModelFilePaths {
    std::string yolo_param;
    std::string yolo_bin;
    std::string classes;
    std::string rag_param;
    std::string rag_bin;
    std::string hero_lib;
    std::string skill_lib;
    std::string skill_hog;
    std::string ocr_det_param;
    std::string ocr_det_bin;
    std::string ocr_rec_param;
    std::string ocr_rec_bin;
    std::string ocr_dict;
};

/// The settings of every back-end, named like their keys in the configuration.
struct InferBackendConfig {
    std::string game_model_dir;
    std::string common_models_dir;
    std::string device = "auto";
    ModelFilePaths model_files;

    std::string detect_target;
    std::string ocr_target;
    std::string vecsvc_target;
    int timeout_ms = 3000;
    std::string rag_backend = "vecsvc";
    std::map<std::string, std::string> rag_domain_map;
    std::map<std::string, std::string> rag_backend_by_domain;
    /// A JSON text, or empty.
    std::string model_info;
};

}
