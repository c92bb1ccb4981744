    case Color::@@Name@@: // @@Description@@
        return @@Value@@;
