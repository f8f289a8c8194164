# Sourced by run.sh and screenshot.sh, which start the viewer in its build folder: the viewer's
# arguments, with a relative --atlas or --from path made absolute so that it still names the file meant
# from the folder the script was started in. GLUT's -display and -geometry keep their values.
# Sets the array viewer_args.
absolute_viewer_args() {
    viewer_args=()
    while [ $# -gt 0 ]; do
        case $1 in
            -display | -geometry | --atlas | --from)
                local option=$1
                viewer_args+=("$1")
                shift
                [ $# -gt 0 ] || break
                case $option:$1 in
                    --atlas:/* | --atlas:-* | --atlas: | --from:/* | --from:-* | --from:)
                        viewer_args+=("$1") ;;
                    --atlas:* | --from:*) viewer_args+=("$PWD/$1") ;;
                    *) viewer_args+=("$1") ;;
                esac
                shift
                ;;
            *)
                viewer_args+=("$1")
                shift
                ;;
        esac
    done
}
