// The figures a unit takes from the upgrade data for its name and level,
// with the player's learned upgrades applied.
#pragma once
#include <string>

struct UnitFigures {
    float damage = 0;
    float electroRate = 0, fireRate = 0, iceRate = 0, velocityRate = 1;
    float electroTime = 0, fireTime = 0, iceTime = 0, velocityTime = 0;
    float electroResist = 1, fireResist = 1, iceResist = 1;
    float crit = 0;
    float health = 0;
    float velocity = 0;
    float radius = 0;
    int maxTargets = 0;
    int changeVolume = 0;
    float fireDelay = 0;
    float chargingDelay = 0;
};

// False, with what is missing in fault, when the upgrade data has no figures for that name.
bool readUnitFigures(const std::string& name, unsigned level, UnitFigures& out, std::string& fault);
