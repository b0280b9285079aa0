#include "deploy/deploy.h"

#include "platform/loader_exit_codes.h"
#include "storage/paths.h"

// First cut: the interface only; the engine follows.

std::string check_deploy_target(const DeployTarget&, const std::vector<PlanEntry>&) {
    return "";
}

int deploy_lay_in(const DeployTarget&, const std::vector<PlanEntry>&, const DeployOptions&,
                  const DeploySay& say) {
    if (say) say("laying in is not built yet");
    return loader_exit_system;
}

int deploy_put_back(const DeployTarget&, const DeployOptions&, const DeploySay&) {
    return 0;
}

bool recover_unfinished_deploy(const std::string&, std::string& pack, const DeploySay&) {
    pack.clear();
    return false;
}

std::string deploy_lock_path(const std::string& game) {
    std::string data = data_directory();
    if (data.empty()) return "";
    return data + "deploy/" + game + "/lock";
}
